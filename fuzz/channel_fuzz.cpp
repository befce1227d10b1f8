// The channel scan over an executable's name.
#include "state/channel.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    const std::string channel = scanChannel(name);
    // A channel ends up in a file and in every request: only letters and digits, and never long.
    if (channel.size() > kMaxChannelLength || !std::all_of(channel.begin(), channel.end(), isAsciiAlnum)) {
        std::abort();
    }
    if (name.find('\0') == std::string::npos) {
        const std::string fromPath = channelFromExecutable(std::filesystem::path("/opt") / name);
        if (fromPath.empty() || fromPath.size() > kMaxChannelLength ||
            !std::all_of(fromPath.begin(), fromPath.end(), isAsciiAlnum)) {
            std::abort();
        }
    }
    return 0;
}
