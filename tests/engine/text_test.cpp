/*
 * Checks that isPlainFileName accepts a single path component only: leading or inner dots pass,
 * while separators of either kind, "." and ".." do not.
 */
#include "text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RecordText, PlainFileNamesOnly) {
    for (const char* name : {"game.zip", "名字.bin", "..hidden", "a..b", ".config"}) {
        EXPECT_TRUE(xldl::isPlainFileName(name)) << name;
    }
    // The explicit length 3 keeps the zero byte in the last name; the literal alone would end at
    // "a".
    const std::vector<std::string> refused = {"",    ".",    "..",   "../x",
                                              "a/b", "/abs", "a\\b", std::string("a\0b", 3)};
    for (const auto& name : refused) {
        EXPECT_FALSE(xldl::isPlainFileName(name)) << name;
    }
}

}  // namespace
