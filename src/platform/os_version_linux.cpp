/*
 * Collects the kernel's uname data and the system's display name independently, so a failure of
 * one source still leaves the other's fields filled.
 */
#include "platform/os_version.h"

#include <sys/utsname.h>

#include <fstream>

namespace {

// os-release values may be quoted with " or ' and use backslash escapes.
std::string unquote(const std::string& value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front()) {
        return value;
    }
    std::string out;
    for (size_t i = 1; i + 1 < value.size(); ++i) {
        // An escaped character is taken as it stands. A backslash just before the closing quote
        // has nothing to escape and is kept.
        if (value[i] == '\\' && i + 2 < value.size()) {
            ++i;
        }
        out += value[i];
    }
    return out;
}

}  // namespace

OsVersion readOsVersion(const std::filesystem::path& osRelease) {
    OsVersion v;
    struct utsname names {};
    if (::uname(&names) == 0) {
        v.kernelRelease = names.release;
        v.machine = names.machine;
    }
    std::ifstream in(osRelease);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            std::string name = unquote(line.substr(12));
            // The first matching line decides, and an empty name such as PRETTY_NAME="" stays
            // unset.
            if (!name.empty()) {
                v.prettyName = name;
            }
            break;
        }
    }
    return v;
}
