#include "xldl/xl_text.h"
#include "support/record_field.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using testing_support::fieldUnits;

TEST(RecordText, DamagedFieldsAreRefusedRatherThanGuessed) {
    struct Case {
        std::vector<XlChar> field;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{'a', 'b', 0, 'x'}, "ab"},
        {{0x540D, 0x5B57, 0}, "名字"},
        {{0xD83D, 0xDE00, 0}, "😀"},
        {{'a', 'b', 'c'}, std::nullopt},              // no terminator inside the field
        {{0xD83D, 'a', 0}, std::nullopt},             // lone high surrogate
        {{0xDE00, 0}, std::nullopt},                  // lone low surrogate
        {{'a', 0xD83D}, std::nullopt},                // pair cut by the field's end
        {{0xD83D, 0xD83D, 0xDE00, 0}, std::nullopt},  // high surrogate before a pair
        {{0xDE00, 0xD83D, 0}, std::nullopt},          // a pair in the wrong order
        {{0xFFFD, 0xFFFF, 0x7FF, 0x800, 0}, "\uFFFD\xEF\xBF\xBF\u07FF\u0800"},  // edges of the widths
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xldl::fieldToUtf8(cases[i].field.data(), cases[i].field.size()), cases[i].expected);
    }
}

TEST(RecordText, TextIsWrittenWholeOrCutAtACharacterAndInvalidTextIsRefused) {
    struct Case {
        std::string text;
        size_t capacity;
        bool whole;
        std::u16string kept;
    };
    const std::vector<Case> cases = {
        {"abc", 4, true, u"abc"},
        {"abcd", 4, false, u"abc"},
        {"", 1, true, u""},
        {"", 0, true, u""},
        {"x", 0, false, u""},
        {"名字.zip", 7, true, u"名字.zip"},
        {"ab😀", 5, true, u"ab😀"},
        // A pair that does not fit whole is left out, never split, even as the last character.
        {"ab😀", 4, false, u"ab"},
        {"😀", 2, false, u""},
        // Invalid UTF-8 is written up to where it starts and reported, never replaced.
        {"ab\xff", 8, false, u"ab"},
        {"a\x80z", 8, false, u"a"},                  // continuation byte without a lead
        {"a\xC3", 8, false, u"a"},                   // sequence cut by the end of the text
        {"a\xE5\x90z", 8, false, u"a"},              // sequence cut by an ASCII byte
        {"a\xC0\xAFz", 8, false, u"a"},              // overlong "/"
        {"a\xE0\x80\xAFz", 8, false, u"a"},          // overlong "/" in three bytes
        {"a\xED\xA0\x80z", 8, false, u"a"},          // a surrogate encoded as UTF-8 (CESU / WTF-8)
        {"a\xF4\x90\x80\x80z", 8, false, u"a"},      // beyond U+10FFFF
        {"a\xF8\x88\x80\x80\x80z", 8, false, u"a"},  // five-byte form
        {"\xEF\xBF\xBD", 2, true, u"\uFFFD"},        // U+FFFD itself is an ordinary character
        {"\xF4\x8F\xBF\xBF", 3, true, u"\U0010FFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " in " + std::to_string(c.capacity));
        std::vector<XlChar> field(c.capacity + 1, 0x7777);
        EXPECT_EQ(xldl::utf8ToField(c.text, field.data(), c.capacity), c.whole);
        if (c.capacity == 0) {
            EXPECT_EQ(field[0], 0x7777) << "a field of no room is left alone";
            continue;
        }
        EXPECT_EQ(fieldUnits(field.data(), c.capacity), c.kept);
        EXPECT_EQ(field[c.kept.size()], 0) << "terminated";
        EXPECT_EQ(field[c.capacity], 0x7777) << "nothing written past the field";
    }
}

// Whatever the client writes comes back from the engine's record as the same bytes: a name read from a
// record finds the file the name was written for.
TEST(RecordText, ValidTextComesBackAsTheSameBytes) {
    for (const std::string text : {"a.zip", "名字.bin", "ü ß é", "😀 🎮.7z", "\xEF\xBF\xBD", "\U0010FFFF"}) {
        std::vector<XlChar> field(64, 0x7777);
        ASSERT_TRUE(xldl::utf8ToField(text, field.data(), field.size())) << text;
        EXPECT_EQ(xldl::fieldToUtf8(field.data(), field.size()), text);
    }
}

}  // namespace
