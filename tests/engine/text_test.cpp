#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RecordText, DamagedFieldsAreRefusedRatherThanGuessed) {
    struct Case {
        std::vector<XlChar> field;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {{'a', 'b', 0, 'x'}, "ab"},       {{0x540D, 0x5B57, 0}, "名字"},
        {{0xD83D, 0xDE00, 0}, "😀"},       {{'a', 'b', 'c'}, std::nullopt},  // no terminator inside the field
        {{0xD83D, 'a', 0}, std::nullopt},                                   // lone high surrogate
        {{0xDE00, 0}, std::nullopt},                                        // lone low surrogate
        {{'a', 0xD83D}, std::nullopt},                                      // pair cut by the field's end
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(xldl::fieldToUtf8(cases[i].field.data(), cases[i].field.size()), cases[i].expected);
    }
}

TEST(RecordText, PlainFileNamesOnly) {
    for (const char* name : {"game.zip", "名字.bin", "..hidden", "a..b", ".config"}) {
        EXPECT_TRUE(xldl::isPlainFileName(name)) << name;
    }
    const std::vector<std::string> refused = {"",    ".",    "..",   "../x",
                                              "a/b", "/abs", "a\\b", std::string("a\0b", 3)};
    for (const auto& name : refused) {
        EXPECT_FALSE(xldl::isPlainFileName(name)) << name;
    }
}

}  // namespace
