#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

TEST(RecordText, PlainFileNamesOnly) {
    const std::vector<std::string> accepted = {"game.zip", "名字.bin", "..hidden",
                                               "a..b",     ".config",  std::string(255, 'n')};
    for (const auto& name : accepted) {
        EXPECT_TRUE(xldl::isPlainFileName(name)) << name;
    }
    // The last is longer than a folder keeps: the file could never take its name.
    const std::vector<std::string> refused = {
        "", ".", "..", "../x", "a/b", "/abs", "a\\b", std::string("a\0b", 3), std::string(256, 'n')};
    for (const auto& name : refused) {
        EXPECT_FALSE(xldl::isPlainFileName(name)) << name;
    }
}

// A scheme is matched in any case, and only as the text's beginning.
TEST(RecordText, StartsWithNoCase) {
    struct Case {
        std::string_view text;
        std::string_view prefix;
        bool starts;
    };
    const std::vector<Case> cases = {
        {"https://cdn.test/a", "https://", true}, {"HTTPS://cdn.test/a", "https://", true},
        {"HtTp://cdn.test/a", "http://", true},   {"https://", "https://", true},
        {"https:/", "https://", false},           {"http://cdn.test", "https://", false},
        {"xhttps://cdn.test", "https://", false}, {"", "https://", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(xldl::startsWithNoCase(c.text, c.prefix), c.starts) << c.text << " / " << c.prefix;
    }
}

}  // namespace
