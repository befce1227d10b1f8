#include "platform/drives.h"

#include "platform/folders.h"
#include "platform/mount_table.h"

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <fstream>
#include <set>
#include <string>

namespace fs = std::filesystem;

bool isRemovableDevice(const fs::path& device, const fs::path& sysBlock) {
    std::error_code error;
    // A device node may be a link (/dev/disk/by-label/...) to the name the kernel uses.
    const fs::path node = fs::weakly_canonical(device, error);
    if (error || node.filename().empty()) {
        return false;
    }
    const fs::path entry = fs::canonical(sysBlock / node.filename(), error);
    if (error) {
        return false;
    }
    // Anything on a USB bus can be pulled out, whatever its disk says of itself.
    for (fs::path at = entry; !at.empty() && at != at.parent_path(); at = at.parent_path()) {
        if (at.filename().string().rfind("usb", 0) == 0) {
            return true;
        }
    }
    // A partition's folder lies inside its disk's, which holds "removable" and, for a memory card,
    // "device/type" ("SD"; a soldered eMMC says "MMC").
    for (const fs::path& disk : {entry, entry.parent_path()}) {
        std::ifstream flag(disk / "removable");
        char value = '0';
        if (!(flag >> value)) {
            continue;
        }
        std::ifstream type(disk / "device" / "type");
        std::string kind;
        type >> kind;
        return value == '1' || kind == "SD";
    }
    return false;
}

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

    for (const MountEntry& mount : readMountInfo()) {
        const std::string& device = mount.source;
        if (device.rfind("/dev/", 0) != 0 || device.rfind("/dev/loop", 0) == 0) {
            continue;  // only local block devices; loop devices are packaged images
        }
        if (isRemovableDevice(device)) {
            continue;  // a stick that leaves with the user takes the downloads with it
        }
        if (::access(mount.mountPoint.c_str(), W_OK) == 0) {
            add(mount.mountPoint);
        }
    }
    return roots;
}
