#include "text.h"

#include <gtest/gtest.h>

#include <string>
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

}  // namespace
