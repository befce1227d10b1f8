#include "platform/ascii_case.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(AsciiCase, OnlyLettersAtoZFold) {
    struct Case {
        std::string_view a;
        std::string_view b;
        bool equal;
    };
    const Case cases[] = {
        {"closebtn", "CloseBtn", true},
        {"DownloadList", "downloadlist", true},
        {"/FIX", "/fix", true},
        {"", "", true},
        {"PauseTask", "PauseTasks", false},
        {"PauseTask", "PauseTas", false},
        {"Payoff", "Payof_", false},
        // Bytes 0x20 apart that are not letters stay apart.
        {"@", "`", false},
        {"[", "{", false},
        {"^", "~", false},
        // UTF-8 is compared byte for byte: neither its letters nor its lead and continuation bytes fold.
        {"\xC3\x84", "\xC3\xA4", false},  // "Ä" and "ä"
        {"名字.zip", "名字.ZIP", true},
        {std::string_view("a\0b", 3), std::string_view("A\0B", 3), true},
        {std::string_view("a\0b", 3), "a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(equalsIgnoringCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(equalsIgnoringCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(AsciiCase, PrefixesFoldTheSameWay) {
    EXPECT_TRUE(startsWithIgnoringCase("HTTPS://store.test", "https://"));
    EXPECT_TRUE(startsWithIgnoringCase("https://", "https://"));
    EXPECT_FALSE(startsWithIgnoringCase("http:/", "http://"));
    EXPECT_FALSE(startsWithIgnoringCase("ftp://x", "http://"));
}

}  // namespace
