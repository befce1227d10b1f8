#include "platform/drives.h"

#include "platform/folders.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// /proc/self/mounts escapes blanks and backslashes in paths as octal (\040).
std::string unescapeMountPath(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string digits = text.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string::npos) {
                out += static_cast<char>(std::stoi(digits, nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

}  // namespace

bool freeBytesAvailable(const fs::path& path, uint64_t& bytes) {
    struct statvfs info {};
    if (::statvfs(path.c_str(), &info) != 0) {
        return false;
    }
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

uint64_t allocatedBytes(const fs::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return 0;
    }
    return static_cast<uint64_t>(info.st_blocks) * 512;
}

std::vector<DriveRoot> listDriveRoots() {
    std::vector<DriveRoot> roots;
    std::set<fs::path> seen;
    auto add = [&](const fs::path& root) {
        uint64_t bytes = 0;
        if (seen.insert(root).second && freeBytesAvailable(root, bytes)) {
            roots.push_back({root, bytes});
        }
    };
    add(homeDir());

    std::ifstream mounts("/proc/self/mounts");
    std::string line;
    while (std::getline(mounts, line)) {
        std::istringstream fields(line);
        std::string device, mountPoint;
        fields >> device >> mountPoint;
        if (device.rfind("/dev/", 0) != 0 || device.rfind("/dev/loop", 0) == 0) {
            continue;  // only local block devices; loop devices are packaged images
        }
        const fs::path point = unescapeMountPath(mountPoint);
        if (::access(point.c_str(), W_OK) == 0) {
            add(point);
        }
    }
    return roots;
}
