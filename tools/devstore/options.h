#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace devstore {

struct Options {
    enum class Command { Serve, Pay, Withdraw, Relist, Help };
    Command command = Command::Serve;
    std::string address = "127.0.0.1";
    int port = 0;                         // set to the default port by parseOptions
    std::filesystem::path dataDir;        // set to the default data folder by parseOptions
    std::filesystem::path catalogueFile;  // set to the seed catalogue by parseOptions
    std::string order;                    // the order of "pay"
    std::string file;                     // the paid file of "withdraw" and "relist"
    std::uint64_t filesRateKb = 0;        // --files-rate: paid files at most this many KB/s, 0 unpaced
    std::int64_t filesTokenTtl = 0;  // --files-token-ttl: file addresses work this many seconds, 0 always
    int games = 0;                   // --games: a generated catalogue of this many games, 0 the file
};

// Reads the arguments after the program name. `seedCatalogue` is the catalogue used without
// --catalogue. Nothing, and `error`, for arguments that make no sense.
std::optional<Options> parseOptions(const std::vector<std::string>& args,
                                    const std::filesystem::path& seedCatalogue, std::string& error);

std::string usage();

}  // namespace devstore
