/*
 * Runs a table of names through parseRelativeName and compares the verdict and, for accepted
 * names, the parts split at "/" and the folder flag. Empty parts, "." and "..", backslashes,
 * control characters and parts over 255 bytes are refused, while dots within a longer part, as in
 * "c..d", are fine.
 */
#include "package/relative_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(RelativeNameTest, AcceptsOnlyPlainNamesBelowTheFolder) {
    struct Case {
        std::string name;
        bool accepted;
        std::vector<std::string> parts;
        bool folder;
    };
    // The NUL row passes its length, 3, because a string built from the literal alone would end at
    // "a".
    const Case cases[] = {
        {"libxldl.so", true, {"libxldl.so"}, false},
        {"Sounds/download-complete.wav", true, {"Sounds", "download-complete.wav"}, false},
        {"Docs/", true, {"Docs"}, true},
        {"a/b/c..d", true, {"a", "b", "c..d"}, false},
        {"..hidden", true, {"..hidden"}, false},
        {"", false, {}, false},
        {"/", false, {}, false},
        {"/etc/passwd", false, {}, false},
        {"..", false, {}, false},
        {"../x", false, {}, false},
        {"a/../../x", false, {}, false},
        {"a/./x", false, {}, false},
        {"a//x", false, {}, false},
        {"a//", false, {}, false},
        {"..\\x", false, {}, false},
        {"a\\b", false, {}, false},
        {std::string("a\0b", 3), false, {}, false},
        {"Sounds/a\nb.wav", false, {}, false},
        {"a\tb/", false, {}, false},
        {"Docs/" + std::string(255, 'n'), true, {"Docs", std::string(255, 'n')}, false},
        {"Docs/" + std::string(256, 'n'), false, {}, false},
    };
    for (const Case& c : cases) {
        const auto parsed = parseRelativeName(c.name);
        // Stops at a wrong verdict, so a name refused by mistake cannot slip past the check below.
        ASSERT_EQ(parsed.has_value(), c.accepted) << c.name;
        if (parsed) {
            EXPECT_EQ(parsed->parts, c.parts) << c.name;
            EXPECT_EQ(parsed->folder, c.folder) << c.name;
        }
    }
}

}  // namespace
