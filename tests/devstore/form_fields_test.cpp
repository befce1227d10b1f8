/*
 * Checks the form body parser in three ways: against the client's own encoder, against a table of
 * literal bodies, and on single integers. Fields compare with order and duplicates kept.
 */
#include "devstore/form_fields.h"

#include "service/transport.h"

#include <gtest/gtest.h>

namespace {

using devstore::formValue;
using devstore::parseForm;
using devstore::parseInt;

// The value and the key "k y" hold separators, spaces and non-ASCII text, so both sides need
// escaping.
TEST(FormFields, ReadsWhatTheClientsTransportWrites) {
    const FormFields sent{
        {"verify", "Intel(R) i7; 中文 & =+/?"}, {"pluginsid", "7,3,12"}, {"empty", ""}, {"k y", "a+b"}};
    const auto read = parseForm(formEncode(sent));
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, sent);
}

TEST(FormFields, DecodingRulesOfFormBodies) {
    const struct {
        const char* text;
        bool ok;
        FormFields fields;
    } cases[] = {
        {"a=1&b=2", true, {{"a", "1"}, {"b", "2"}}},
        {"a=x+y", true, {{"a", "x y"}}},
        {"a", true, {{"a", ""}}},
        {"&&a=1&", true, {{"a", "1"}}},
        {"a=%41%62", true, {{"a", "Ab"}}},
        {"a=1&a=2", true, {{"a", "1"}, {"a", "2"}}},
        {"a=%4", false, {}},
        {"a=%zz", false, {}},
        {"%=1", false, {}},
    };
    // Empty pieces between ampersands are skipped, while a broken escape in a key or a value fails
    // the whole body.
    for (const auto& c : cases) {
        const auto fields = parseForm(c.text);
        ASSERT_EQ(fields.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*fields, c.fields) << c.text;
        }
    }
    // With a repeated name the first value wins.
    EXPECT_EQ(formValue({{"a", "1"}, {"a", "2"}}, "a"), "1");
    EXPECT_FALSE(formValue({{"a", "1"}}, "b"));
}

TEST(FormFields, IntegersAreWholeDecimalNumbersInRange) {
    EXPECT_EQ(parseInt("999"), 999);
    EXPECT_EQ(parseInt("-5"), -5);
    EXPECT_EQ(parseInt("2147483647"), 2147483647);
    // 2147483648 is one past the largest 32-bit int.
    for (const char* bad : {"", " 1", "1 ", "1.0", "0x10", "2147483648", "+1", "1,2"}) {
        EXPECT_FALSE(parseInt(bad)) << bad;
    }
}

}  // namespace
