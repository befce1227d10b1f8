/*
 * Compares the text built from given version pieces with exact expected strings, including the
 * closing "; ", and then checks the start of the text built for the running machine.
 */
#include "state/system_description.h"

#include <gtest/gtest.h>

namespace {

TEST(SystemDescription, EachPieceHasItsFallback) {
    const std::optional<std::string> none;
    // A missing kernel release drops the distribution name too: the third row has "Debian" but
    // yields only the unknown-version text.
    const std::vector<std::pair<OsVersion, std::string>> cases = {
        {{"6.1.0-28-amd64", "x86_64", "Debian GNU/Linux 12 (bookworm)"},
         "Linux (6.1.0-28-amd64) Debian GNU/Linux 12 (bookworm); x64; "},
        {{"6.1.0", "x86_64", none}, "Linux (6.1.0) Unknow Linux; x64; "},
        {{none, "x86_64", "Debian"}, "Unknow linux version; x64; "},
        {{"6.1.0", "i686", "Debian"}, "Linux (6.1.0) Debian; x86; "},
        {{"6.1.0", none, "Debian"}, "Linux (6.1.0) Debian; Unknow Processor Architecture; "},
        {{none, none, none}, "Unknow linux version; Unknow Processor Architecture; "},
    };
    for (const auto& [version, expected] : cases) {
        EXPECT_EQ(BuildSystemDescription(version), expected);
    }
    // Searching backwards from position 0 can match only there, so this is a starts-with check.
    EXPECT_EQ(BuildSystemDescription().rfind("Linux (", 0), 0u);
}

}  // namespace
