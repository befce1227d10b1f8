#pragma once

#include <cstddef>
#include <string_view>

// Names that come from outside (the store, a list in the package, an archive item) and become paths
// below a folder of ours. Header-only, so that respack refuses to write exactly the names the client
// refuses to read.

// The longest name a Linux filesystem keeps (NAME_MAX).
inline constexpr std::size_t kMaxPlainNameBytes = 255;

// One name inside a folder: not empty, not "." or "..", at most 255 bytes, without "/" or "\" (a path
// on the system that wrote it) and without control characters (a NUL cuts the name short for the
// system, a line feed or an escape sequence misleads whoever reads a list of names).
constexpr bool isPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == ".." || name.size() > kMaxPlainNameBytes) {
        return false;
    }
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) {
            return false;
        }
    }
    return true;
}

// Plain names joined by single "/": nothing it names can lie outside the folder it is placed in.
constexpr bool isPlainRelativePath(std::string_view path) {
    while (true) {
        const std::size_t slash = path.find('/');
        if (!isPlainFileName(path.substr(0, slash))) {
            return false;
        }
        if (slash == std::string_view::npos) {
            return true;
        }
        path.remove_prefix(slash + 1);
    }
}
