/*
 * Checks how the root volume's UUID is found in a fixture tree. The mount table gives the root's
 * device number, and the by-uuid link whose block device has that number gives the UUID as its
 * name.
 */
#include "identity/volume_source_linux.h"

#include "identity/fixture_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using identity_test::FixtureTree;

// The third field is the device number and the fifth the mount point. Two lines mount "/", the
// later one on top of the earlier.
const char* const kMountinfo =
    "22 28 0:21 / /proc rw,relatime - proc proc rw\n"
    "25 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
    "28 25 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n"
    "30 28 8:1 / /boot/efi rw,relatime - vfat /dev/sda1 rw\n";

TEST(VolumeSource, TheVisibleRootMountsDevice) {
    EXPECT_EQ(identity::rootDeviceNumber(kMountinfo), "254:1");
    EXPECT_FALSE(identity::rootDeviceNumber("22 28 0:21 / /proc rw - proc proc rw\n"));
    EXPECT_FALSE(identity::rootDeviceNumber(""));
}

TEST(VolumeSource, UuidLinkOfTheRootDevice) {
    FixtureTree tree;
    tree.write("proc/self/mountinfo", kMountinfo);
    // The device nodes the links point at are not created; the last part of the target, such as
    // sda1, leads to the number under sys/class/block.
    tree.link("dev/disk/by-uuid/1234-ABCD", "../../sda1");
    tree.link("dev/disk/by-uuid/3f1c2b4a-aaaa-bbbb-cccc-0123456789ab", "../../sda2");
    tree.link("dev/disk/by-uuid/c0ffee00-1111-2222-3333-444444444444", "../../vda1");
    tree.write("sys/class/block/sda1/dev", "8:1\n");
    tree.write("sys/class/block/sda2/dev", "8:2\n");
    tree.write("sys/class/block/vda1/dev", "254:1\n");
    const identity::PublicFiles files(tree.root());

    EXPECT_EQ(identity::readRootVolumeUuid(files, false), "c0ffee00-1111-2222-3333-444444444444");
    EXPECT_EQ(identity::uuidLinkFor(files, "8:1"), "1234-ABCD");
    EXPECT_FALSE(identity::uuidLinkFor(files, "0:25"));
}

TEST(VolumeSource, NothingWithoutMountsOrLinks) {
    FixtureTree tree;
    EXPECT_FALSE(identity::readRootVolumeUuid(identity::PublicFiles(tree.root()), false));
    // This root has a device number, 0:32, but no by-uuid link belongs to it.
    tree.write("proc/self/mountinfo", "28 1 0:32 / / rw - overlay overlay rw\n");
    EXPECT_FALSE(identity::readRootVolumeUuid(identity::PublicFiles(tree.root()), false));
}

}  // namespace
