/*
 * Checks how a folder is judged fit for downloads: the mount table gives the filesystem type that
 * holds a path, the type tells a share from a local disk, and the folder check combines this with
 * whether the folder exists. The table is passed in as text, so no share has to be mounted to run
 * the tests. Free space is measured on the real disk.
 */
#include "ui/download_folder.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Mounts as the kernel lists them, with an octal-escaped blank in one mount point and a share that has
// a local disk mounted inside it.
constexpr const char* kMounts =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
    "41 22 0:45 / /mnt/share rw,relatime shared:7 - cifs //nas/games rw,vers=3.1.1\n"
    "42 41 8:3 / /mnt/share/inner rw,relatime - ext4 /dev/sdb1 rw\n"
    "43 22 0:46 / /media/my\\040disk rw - nfs4 nas:/export rw\n"
    "44 22 0:47 / /run/user/1000/gvfs rw,nosuid - fuse.gvfsd-fuse gvfsd-fuse rw\n"
    "45 22 0:48 / /srv/remote rw - fuse.sshfs me@host:/ rw\n"
    "46 22 0:49 / /srv/ntfs rw - fuseblk /dev/sdc1 rw\n";

// The longest mount point that holds the path wins: /mnt/share/inner/games lies below /,
// /mnt/share and /mnt/share/inner, so the answer is the ext4 of the last.
TEST(MountTypeOf, TheDeepestMountHoldingThePathDecides) {
    const struct {
        const char* path;
        const char* type;
    } cases[] = {
        {"/", "ext4"},
        {"/home/user/Downloads", "ext4"},
        {"/mnt/share", "cifs"},
        {"/mnt/share/games", "cifs"},
        {"/mnt/shared", "ext4"},  // a longer name beside the mount point is not below it
        {"/mnt/share/inner/games", "ext4"},
        {"/media/my disk/games", "nfs4"},
        {"/run/user/1000/gvfs/smb-share:server=nas", "fuse.gvfsd-fuse"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mountTypeOf(c.path, kMounts), c.type) << c.path;
    }
    // Lines that cannot be parsed are passed over, and a path that no mount holds gives an empty
    // type, which counts as local in the next test.
    EXPECT_EQ(mountTypeOf("/home", "garbage\n\n1 2 3\n"), "");
}

TEST(IsNetworkFilesystem, SharesAreNetworkAndLocalDisksAreNot) {
    for (const char* network : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "fuse.gvfsd-fuse", "9p"}) {
        EXPECT_TRUE(isNetworkFilesystem(network)) << network;
    }
    // Since fuseblk is local while fuse.sshfs is not, a test for the prefix "fuse" alone would be
    // wrong.
    for (const char* local : {"ext4", "xfs", "btrfs", "tmpfs", "fuseblk", "vfat", ""}) {
        EXPECT_FALSE(isNetworkFilesystem(local)) << local;
    }
}

TEST(CheckDownloadFolder, MissingNotLocalOrLocal) {
    testing_support::TempDir dir;
    const fs::path local = dir.path() / "local";
    const fs::path share = dir.path() / "share";
    fs::create_directories(local);
    fs::create_directories(share / "games");
    fs::create_directory_symlink(share / "games", local / "link-to-share");
    testing_support::writeFile(local / "file.txt", "x");
    // The mount line needs the path with its links resolved, or it would not match a folder judged
    // by where it really leads.
    const fs::path realShare = fs::canonical(share);
    const std::string mounts =
        std::string(kMounts) + "50 22 0:50 / " + realShare.string() + " rw - cifs //nas/x rw\n";

    const struct {
        fs::path path;
        FolderCheck expected;
    } cases[] = {
        {"", FolderCheck::Missing},
        {"relative/folder", FolderCheck::Missing},
        {dir.path() / "not-there", FolderCheck::Missing},
        {local / "file.txt", FolderCheck::Missing},
        {local, FolderCheck::Local},
        {share / "games", FolderCheck::NotLocal},
        // A link on a local disk that leads onto the share is judged by where it leads.
        {local / "link-to-share", FolderCheck::NotLocal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(checkDownloadFolder(c.path, mounts), c.expected) << c.path;
    }
}

TEST(FreeGigabytes, WholeGigabytesOfAnExistingFolderElseMinusOne) {
    testing_support::TempDir dir;
    // Zero is a valid answer, for a disk with less than one whole gigabyte free; only -1 means
    // there was no folder to measure.
    EXPECT_GE(freeGigabytes(dir.path()), 0);
    EXPECT_EQ(freeGigabytes(dir.path() / "not-there"), -1);
    EXPECT_EQ(freeGigabytes(""), -1);
}

}  // namespace
