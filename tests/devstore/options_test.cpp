#include "devstore/options.h"

#include "devstore/data_folder.h"
#include "devstore/devstore_server.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using devstore::Options;
using devstore::parseOptions;
using Command = Options::Command;

TEST(Options, CommandsAndTheirDefaults) {
    std::string error;
    const auto plain = parseOptions({}, "/seed.json", error);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->command, Command::Serve);
    EXPECT_EQ(plain->address, "127.0.0.1");
    EXPECT_EQ(plain->port, devstore::kDefaultPort);
    EXPECT_EQ(plain->dataDir, devstore::defaultDataDir());
    EXPECT_EQ(plain->catalogueFile, "/seed.json");

    const auto serve = parseOptions(
        {"serve", "--port", "0", "--data", "/d", "--catalogue", "/c.json", "--address", "localhost"},
        "/seed.json", error);
    ASSERT_TRUE(serve) << error;
    EXPECT_EQ(serve->port, 0);
    EXPECT_EQ(serve->dataDir, "/d");
    EXPECT_EQ(serve->catalogueFile, "/c.json");
    EXPECT_EQ(serve->address, "localhost");
    EXPECT_EQ(serve->filesRateKb, 0u);
    EXPECT_EQ(parseOptions({"--files-rate", "64"}, "/seed.json", error)->filesRateKb, 64u);
    EXPECT_EQ(serve->filesTokenTtl, 0);
    EXPECT_EQ(parseOptions({"--files-token-ttl", "3600"}, "/seed.json", error)->filesTokenTtl, 3600);
    EXPECT_EQ(serve->games, 0);
    EXPECT_EQ(parseOptions({"--games", "10000"}, "/seed.json", error)->games, 10000);

    const auto pay = parseOptions({"pay", "2025010112000000001", "--data", "/d"}, "/seed.json", error);
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->command, Command::Pay);
    EXPECT_EQ(pay->order, "2025010112000000001");

    const auto withdraw = parseOptions({"withdraw", "alpha-setup.bin", "--data", "/d"}, "/seed.json", error);
    ASSERT_TRUE(withdraw) << error;
    EXPECT_EQ(withdraw->command, Command::Withdraw);
    EXPECT_EQ(withdraw->file, "alpha-setup.bin");
    EXPECT_EQ(withdraw->dataDir, "/d");
    EXPECT_EQ(parseOptions({"relist", "alpha-setup.bin"}, "/seed.json", error)->command, Command::Relist);

    EXPECT_EQ(parseOptions({"--help"}, "", error)->command, Command::Help);
}

TEST(Options, NonsenseIsRefusedWithAReason) {
    const std::vector<std::vector<std::string>> cases = {
        {"--port"},
        {"--port", "65536"},
        {"--port", "-1"},
        {"--port", "http"},
        {"--address", "0.0.0.0"},
        {"--data", ""},
        {"pay"},
        {"pay", "1", "2"},
        {"withdraw"},
        {"withdraw", ""},
        {"relist", "a.bin", "b.bin"},
        {"refund", "1"},
        {"--verbose"},
        {"serve", "extra"},
        {"--files-rate", "-5"},
        {"--files-rate", "fast"},
        {"--files-token-ttl"},
        {"--files-token-ttl", "-1"},
        {"--files-token-ttl", "soon"},
        {"--games"},
        {"--games", "0"},
        {"--games", "100001"},
        {"--games", "many"},
    };
    for (const auto& args : cases) {
        std::string error;
        EXPECT_FALSE(parseOptions(args, "/seed.json", error)) << args[0];
        EXPECT_FALSE(error.empty()) << args[0];
    }
}

}  // namespace
