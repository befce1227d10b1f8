#pragma once

#include <filesystem>
#include <optional>
#include <string>

// What the system says about itself, for the customer-service text. A piece that cannot be read
// stays empty.
struct OsVersion {
    std::optional<std::string> kernelRelease;  // uname: "6.1.0-28-amd64"
    std::optional<std::string> machine;        // uname: "x86_64"
    std::optional<std::string> prettyName;     // os-release PRETTY_NAME: "Debian GNU/Linux 12 (bookworm)"
};

OsVersion readOsVersion(const std::filesystem::path& osRelease = "/etc/os-release");
