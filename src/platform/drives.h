#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

// A place downloads could go, with the bytes the current user may still fill there.
struct DriveRoot {
    std::filesystem::path root;
    uint64_t freeBytes = 0;
};

// The home folder first, then the mount points of fixed local block-device filesystems the user can
// write to, in mount order: a removable medium (a USB stick or disk, a card) does not count. Places
// whose free space cannot be queried are left out.
std::vector<DriveRoot> listDriveRoots();

// Whether the block device `device` (a name under /dev, such as "/dev/sdb1") is removable: its disk says
// so in `sysBlock` ("/sys/class/block") or hangs off a USB or memory-card bus.
bool isRemovableDevice(const std::filesystem::path& device,
                       const std::filesystem::path& sysBlock = "/sys/class/block");

// Bytes available to the calling user on the filesystem holding `path` (statvfs f_bavail x f_frsize).
bool freeBytesAvailable(const std::filesystem::path& path, uint64_t& bytes);

// Bytes the filesystem has set aside for the regular file `file` (st_blocks x 512); 0 when there is none.
uint64_t allocatedBytes(const std::filesystem::path& file);
