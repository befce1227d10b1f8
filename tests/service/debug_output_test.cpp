/*
 * Tries two functions on raw bytes: printableLine, which turns them into a single line with
 * unwanted bytes escaped, and isPlainText, which says whether they are text at all. They differ on
 * line ends: the first escapes them, the second accepts them.
 */
#include "service/debug_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(DebugOutput, KeepsTextAndEscapesWhatCouldDriveATerminal) {
    struct Case {
        const char* name;
        // A std::string, since a C string would end at a zero byte; cases with one give the length
        // too.
        std::string bytes;
        std::string line;
    };
    // Escaping goes byte by byte, so the two bytes of a C1 control give two escapes. A backslash
    // is doubled, which keeps a written \x1B in the input apart from an escaped byte 1B.
    const std::vector<Case> cases = {
        {"plain json", R"({"code":403,"message":"x"})", R"({"code":403,"message":"x"})"},
        {"chinese", "订单已支付", "订单已支付"},
        {"line breaks", "a\r\nb\n", "a\\x0D\\x0Ab\\x0A"},
        {"escape sequence", "\x1b]0;owned\x07\x1b[2J", "\\x1B]0;owned\\x07\\x1B[2J"},
        {"delete", "a\x7f", "a\\x7F"},
        {"backslash", "C:\\x1B", "C:\\\\x1B"},
        {"zero bytes", std::string("a\0b", 3), "a\\x00b"},
        {"C1 control as UTF-8",
         "\xc2\x9b"
         "2J",
         "\\xC2\\x9B2J"},
        {"no-break space", "\xc2\xa0", "\xc2\xa0"},
        {"overlong slash", "\xc0\xaf", "\\xC0\\xAF"},
        {"surrogate", "\xed\xa0\x80", "\\xED\\xA0\\x80"},
        {"cut short at the end", "中\xe6\x96", "中\\xE6\\x96"},
        {"four bytes", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
        {"past U+10FFFF", "\xf4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},
        {"png signature", std::string("\x89PNG\r\n\x1a\n", 8), "\\x89PNG\\x0D\\x0A\\x1A\\x0A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(printableLine(c.bytes), c.line) << c.name;
    }
}

TEST(DebugOutput, TextIsWellFormedUtf8WithoutControlsButLineEndsAndTabs) {
    struct Case {
        const char* name;
        std::string bytes;
        bool text;
    };
    // The PNG bytes fail at the first one already: 0x89 cannot begin a UTF-8 character.
    const std::vector<Case> cases = {
        {"empty", "", true},
        {"json", R"({"code":403,"message":"订单已支付"})", true},
        {"lines and tabs", "a\tb\r\nc\n", true},
        {"escape sequence", "\x1b[2J", false},
        {"zero byte", std::string("a\0b", 3), false},
        {"broken UTF-8", "中\xe6\x96", false},
        {"C1 control", "\xc2\x9b", false},
        {"png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isPlainText(c.bytes), c.text) << c.name;
    }
}

}  // namespace
