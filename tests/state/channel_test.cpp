/*
 * Checks how a channel name is picked out of an executable's file name. channelFromExecutable()
 * takes a whole path and falls back to "main"; scanChannel() gives the bare result, empty when
 * there is none.
 */
#include "state/channel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ChannelTest, TakesTheChannelFromTheExecutableName) {
    const std::string seventyLetters(70, 'q');
    struct Case {
        std::string path;
        std::string channel;
    };
    // The channel is the run of ASCII letters and digits after the separators, so "site-2" gives
    // "site" and "v2.1" gives "v2". It needs a leading name, which "_abc" lacks, and is cut at 63
    // characters. The caret is not a separator.
    const Case cases[] = {
        {"Tavrinel2.exe", "main"},
        {"Tavrinel2_abc123.exe", "abc123"},
        {"Tavrinel2(qq01).exe", "qq01"},
        {"Tavrinel2 (1).exe", "1"},
        {"Tavrinel2!site-2.exe", "site"},
        {"Tavrinel2#_#x9.exe", "x9"},
        {"Tavrinel2.abc.exe", "abc"},
        {"setup_v2.1.exe", "v2"},
        {"Tavrinel2_.exe", "main"},
        {"_abc.exe", "main"},
        {"Tavrinel2^abc.exe", "main"},
        {"Tavrinel2_\xe4\xb8\xad\xe6\x96\x87.exe", "main"},
        {"Tavrinel2_" + seventyLetters + ".exe", seventyLetters.substr(0, 63)},
        // Without an extension, as installed on Linux.
        {"Tavrinel2_abc123", "abc123"},
        {"Tavrinel2", "main"},
        // Only the file name counts, never the folders above it.
        {"/opt/store_x1/Tavrinel2", "main"},
        {"/home/u/Downloads/Tavrinel2$dl7", "dl7"},
        // Bytes outside ASCII belong to the leading run.
        {"\xe6\xb8\xb8\xe6\x88\x8f@cn5.exe", "cn5"},
        {".exe", "main"},
        {"", "main"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channelFromExecutable(c.path), c.channel) << c.path;
    }
}

TEST(ChannelTest, ScanReportsNoChannelAsEmpty) {
    EXPECT_EQ(scanChannel("Tavrinel2"), "");
    EXPECT_EQ(scanChannel("Tavrinel2_"), "");
    EXPECT_EQ(scanChannel("Tavrinel2)z-9"), "z");
}

}  // namespace
