/*
 * Reads the distribution channel out of the executable's file name in one pass from left to right:
 * leading run, separators, channel. Each stage starts where the previous one stopped, and an empty
 * result makes channelFromExecutable fall back to the default.
 */
#include "state/channel.h"

namespace {

bool endsLeadingRun(char c) {
    return std::string_view("#^_@.()!$").find(c) != std::string_view::npos;
}

// The caret ends the leading run but is no separator.
bool isSeparator(char c) {
    return std::string_view("#_@.()!$").find(c) != std::string_view::npos;
}

bool isAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// "Shop_@web7-x" gives "web7": "Shop" leads, "_@" separates, "-" ends the channel. "Shop^web"
// gives nothing, because the caret stops the first loop and the second cannot pass it.
std::string scanChannel(std::string_view baseName) {
    std::size_t pos = 0;
    while (pos < baseName.size() && !endsLeadingRun(baseName[pos])) {
        ++pos;
    }
    if (pos == 0) {
        return {};
    }
    const std::size_t separatorsStart = pos;
    while (pos < baseName.size() && isSeparator(baseName[pos])) {
        ++pos;
    }
    if (pos == separatorsStart) {
        return {};
    }
    const std::size_t channelStart = pos;
    while (pos < baseName.size() && pos - channelStart < kMaxChannelLength && isAsciiAlnum(baseName[pos])) {
        ++pos;
    }
    return std::string(baseName.substr(channelStart, pos - channelStart));
}

std::string channelFromExecutable(const std::filesystem::path& path) {
    std::string channel = scanChannel(path.stem().string());
    if (channel.empty()) {
        return std::string(kDefaultChannel);
    }
    return channel;
}
