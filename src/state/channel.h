#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

inline constexpr std::string_view kDefaultChannel = "main";
inline constexpr std::size_t kMaxChannelLength = 63;

// The channel named in an executable's base name (folder and last extension already removed):
// a leading run of characters other than # ^ _ @ . ( ) ! $, then one or more separators out of
// # _ @ . ( ) ! $, then the channel, a run of ASCII letters and digits cut to kMaxChannelLength.
// Whatever follows is ignored. Empty when the name does not have that form.
std::string scanChannel(std::string_view baseName);

// The channel of the executable at `path`, kDefaultChannel when its name carries none.
std::string channelFromExecutable(const std::filesystem::path& path);
