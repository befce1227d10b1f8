#include "ui/download_folder.h"

#include "platform/drives.h"

#include <array>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// mountinfo escapes blanks, tabs, line feeds and backslashes in paths as three octal digits.
std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            const std::string_view digits = text.substr(i + 1, 3);
            if (digits.find_first_not_of("01234567") == std::string_view::npos) {
                out += static_cast<char>((digits[0] - '0') * 64 + (digits[1] - '0') * 8 + (digits[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// True when `path` is `mountPoint` or lies below it.
bool isBelow(const fs::path& path, const fs::path& mountPoint) {
    auto p = path.begin();
    for (auto m = mountPoint.begin(); m != mountPoint.end(); ++m) {
        if (m->empty()) {
            continue;  // the empty last element of a path with a trailing slash
        }
        if (p == path.end() || *p != *m) {
            return false;
        }
        ++p;
    }
    return true;
}

std::string readMountInfo() {
    std::ifstream in("/proc/self/mountinfo");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::string mountTypeOf(const fs::path& path, std::string_view mountInfo) {
    std::string type;
    std::size_t bestDepth = 0;
    bool found = false;
    std::istringstream lines{std::string(mountInfo)};
    for (std::string line; std::getline(lines, line);) {
        // "ID PARENT MAJ:MIN ROOT MOUNTPOINT OPTIONS [OPTIONAL...] - TYPE SOURCE SUPEROPTIONS"
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                       std::istream_iterator<std::string>()};
        if (words.size() < 7) {
            continue;
        }
        std::size_t separator = 6;
        while (separator < words.size() && words[separator] != "-") {
            ++separator;
        }
        if (separator + 1 >= words.size()) {
            continue;
        }
        const fs::path mountPoint = unescape(words[4]);
        const std::size_t depth =
            static_cast<std::size_t>(std::distance(mountPoint.begin(), mountPoint.end()));
        // The deepest mount wins; of two at the same place, the later one is on top.
        if (isBelow(path, mountPoint) && (!found || depth >= bestDepth)) {
            found = true;
            bestDepth = depth;
            type = words[separator + 1];
        }
    }
    return type;
}

bool isNetworkFilesystem(std::string_view type) {
    static constexpr std::array<std::string_view, 19> kNetwork = {
        "nfs",         "nfs4",      "cifs",           "smb3",        "smbfs",          "ncpfs", "afs",
        "9p",          "ceph",      "glusterfs",      "lustre",      "davfs",          "coda",  "fuse.sshfs",
        "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.cephfs", "fuse.gvfsd-fuse"};
    for (std::string_view network : kNetwork) {
        if (type == network) {
            return true;
        }
    }
    return false;
}

FolderCheck checkDownloadFolder(const fs::path& path, std::string_view mountInfo) {
    std::error_code error;
    if (path.empty() || !path.is_absolute() || !fs::is_directory(path, error)) {
        return FolderCheck::Missing;
    }
    const fs::path real = fs::canonical(path, error);
    if (error) {
        return FolderCheck::Missing;
    }
    return isNetworkFilesystem(mountTypeOf(real, mountInfo)) ? FolderCheck::NotLocal : FolderCheck::Local;
}

FolderCheck checkDownloadFolder(const fs::path& path) {
    return checkDownloadFolder(path, readMountInfo());
}

long long freeGigabytes(const fs::path& folder) {
    std::uint64_t bytes = 0;
    if (folder.empty() || !freeBytesAvailable(folder, bytes)) {
        return -1;
    }
    return static_cast<long long>(bytes >> 30);
}
