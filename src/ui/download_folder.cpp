/*
 * Decides whether a folder can take downloads from the type of the filesystem it lies on. Both
 * checkDownloadFolder overloads end in checkAgainst, which first resolves the path and then looks
 * for the deepest mount holding it; they differ only in where the mount table comes from. A type
 * that is not among the listed network names counts as local, and so does the empty type of a path
 * no mount holds.
 */
#include "ui/download_folder.h"

#include "platform/drives.h"
#include "platform/mount_table.h"

#include <array>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// True when `path` is `mountPoint` or lies below it.
bool isBelow(const fs::path& path, const fs::path& mountPoint) {
    // Whole path elements are compared, not characters: /mnt/data2 is not below /mnt/data, because
    // "data2" differs from "data".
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

// The type of the deepest mount that holds `path`; of two at the same place, the later one is on top.
std::string typeOfMountHolding(const fs::path& path, const std::vector<MountEntry>& mounts) {
    std::string type;
    std::size_t bestDepth = 0;
    bool found = false;
    for (const MountEntry& mount : mounts) {
        const fs::path mountPoint = mount.mountPoint;
        // The root counts as an element: / has depth 1 and /mnt/nas has 3, so /mnt/nas/games takes
        // the type of /mnt/nas, whatever the order of the table.
        const std::size_t depth =
            static_cast<std::size_t>(std::distance(mountPoint.begin(), mountPoint.end()));
        if (isBelow(path, mountPoint) && (!found || depth >= bestDepth)) {
            found = true;
            bestDepth = depth;
            type = mount.type;
        }
    }
    return type;
}

FolderCheck checkAgainst(const fs::path& path, const std::vector<MountEntry>& mounts) {
    std::error_code error;
    if (path.empty() || !path.is_absolute() || !fs::is_directory(path, error)) {
        return FolderCheck::Missing;
    }
    // A link on a local disk may lead onto a share, so the mounts are matched against the place
    // the links end at.
    const fs::path real = fs::canonical(path, error);
    if (error) {
        return FolderCheck::Missing;
    }
    return isNetworkFilesystem(typeOfMountHolding(real, mounts)) ? FolderCheck::NotLocal : FolderCheck::Local;
}

}  // namespace

std::string mountTypeOf(const fs::path& path, std::string_view mountInfo) {
    return typeOfMountHolding(path, parseMountInfo(mountInfo));
}

bool isNetworkFilesystem(std::string_view type) {
    static constexpr std::array<std::string_view, 19> kNetwork = {
        "nfs",         "nfs4",      "cifs",           "smb3",        "smbfs",          "ncpfs", "afs",
        "9p",          "ceph",      "glusterfs",      "lustre",      "davfs",          "coda",  "fuse.sshfs",
        "fuse.rclone", "fuse.s3fs", "fuse.glusterfs", "fuse.cephfs", "fuse.gvfsd-fuse"};
    for (std::string_view network : kNetwork) {
        // The match is exact and case-sensitive: "fuse.sshfs" is found, plain "fuse" is not.
        if (type == network) {
            return true;
        }
    }
    return false;
}

FolderCheck checkDownloadFolder(const fs::path& path, std::string_view mountInfo) {
    return checkAgainst(path, parseMountInfo(mountInfo));
}

FolderCheck checkDownloadFolder(const fs::path& path) {
    return checkAgainst(path, readMountInfo());
}

long long freeGigabytes(const fs::path& folder) {
    std::uint64_t bytes = 0;
    if (folder.empty() || !freeBytesAvailable(folder, bytes)) {
        return -1;
    }
    // The shift divides by 2^30 and rounds down, so less than one GiB gives 0, distinct from the
    // -1 of a failed query.
    return static_cast<long long>(bytes >> 30);
}
