/*
 * Runs one table of names through both name checks, so that each row shows how the two differ. A
 * single name passes both, several names joined by slashes pass only as a relative path, and
 * whatever could leave the folder or carry control characters passes neither.
 */
#include "platform/plain_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Dots are judged by whole components: "..hidden" and "c..d" are ordinary names, while "." and
// ".." are refused wherever they stand. Empty components are refused too, which rules out a
// leading slash, a trailing slash and "a//b".
TEST(PlainName, OneNameOrPlainNamesJoinedBySlashes) {
    struct Case {
        std::string name;
        bool fileName;
        bool relativePath;
    };
    // The limit of 255 bytes holds for each component, not for the whole path: "a/b/" with this
    // name is 259 bytes long and passes, while one more byte in the last component fails.
    const std::string longest(255, 'n');
    // clang-format off
    const Case cases[] = {
        {"game.zip",                          true,  true},
        {"星海远征 v1.2 (完整版).zip",        true,  true},
        {".hidden",                           true,  true},
        {"..hidden",                          true,  true},
        {"c..d",                              true,  true},
        {"trailing. ",                        true,  true},
        {longest,                             true,  true},
        {longest + "n",                       false, false},
        {"Sounds/done.wav",                   false, true},
        {"a/b/" + longest,                    false, true},
        {"a/" + longest + "n",                false, false},
        {"",                                  false, false},
        {".",                                 false, false},
        {"..",                                false, false},
        {"/",                                 false, false},
        {"/etc/passwd",                       false, false},
        {"Docs/",                             false, false},
        {"a//b",                              false, false},
        {"a/./b",                             false, false},
        {"a/../../b",                         false, false},
        {"../b",                              false, false},
        {"a\\b",                              false, false},
        {"..\\b",                             false, false},
        {std::string("a\0b", 3),              false, false},
        {"a\nb",                              false, false},
        {"a/b\tc",                            false, false},
        {"a\x1b[31mb",                        false, false},
        {"a\x7f",                             false, false},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Both answers are checked for each row, so a change to one function that alters the other
        // shows up here.
        EXPECT_EQ(isPlainFileName(c.name), c.fileName) << c.name;
        EXPECT_EQ(isPlainRelativePath(c.name), c.relativePath) << c.name;
    }
}

}  // namespace
