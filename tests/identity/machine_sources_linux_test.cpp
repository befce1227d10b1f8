/*
 * Runs the complete description on Linux data, from files in a fixture tree to the finished line.
 * buildMachine lays out a whole small computer, and its firmwareMode decides whether the SMBIOS
 * files and the board serial are readable by everyone. The tests compare the line for both modes,
 * and then check on the real machine that the result is stable.
 */
#include "identity/machine_sources_linux.h"

#include "identity/fixture_tree.h"
#include "identity/machine_description.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using identity_test::FixtureTree;

// A small desktop: an SMBIOS 3.2 table, one virtio disk, an ext4 root with a udev link, one network card.
void buildMachine(const FixtureTree& tree, mode_t firmwareMode) {
    tree.write(
        "proc/cpuinfo",
        "processor\t: 0\nvendor_id\t: GenuineIntel\ncpu family\t: 6\nmodel\t\t: 158\n"
        "model name\t: Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz\nstepping\t: 10\n"
        "flags\t\t: fpu vme de pse tsc msr pae mce cx8 apic sep mtrr pge mca cmov pat pse36 clflush mmx "
        "fxsr sse sse2 ss ht\n\n");

    // The explicit sizes keep the NUL bytes inside these literals. The UUID bytes run from 0x40 to
    // 0x4F, so a wrong byte order would show at once in the expected text.
    std::string table("\x01\x19\x00\x01\x01\x02\x00\x00", 8);
    for (int b = 0; b < 16; ++b)
        table.push_back(static_cast<char>(0x40 + b));
    table += std::string("\x06Maker\0Model X\0\0", 16);
    table += std::string(
        "\x02\x08\x00\x02\x01\x02\x00\x03"
        "Board Maker\0MB-1\0BSN-9\0\0",
        31);
    table += std::string("\x7f\x04\x00\x03\x00\x00", 6);
    tree.write("sys/firmware/dmi/tables/smbios_entry_point",
               std::string("_SM3_\x00\x18\x03\x02\x00", 10) + std::string(14, '\0'), firmwareMode);
    tree.write("sys/firmware/dmi/tables/DMI", table, firmwareMode);
    // These three strings stay readable in both modes, as the kernel publishes them to all users;
    // only the board serial below follows firmwareMode.
    tree.write("sys/class/dmi/id/sys_vendor", "Maker\n");
    tree.write("sys/class/dmi/id/product_name", "Model X\n");
    tree.write("sys/class/dmi/id/board_name", "MB-1\n");
    tree.write("sys/class/dmi/id/board_serial", "BSN-9\n", firmwareMode);

    tree.directory("sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda");
    tree.link("sys/block/vda", "../devices/pci0000:00/0000:00:02.0/virtio1/block/vda");
    tree.write("sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda/serial", "QM00001");
    // The loop device has a serial of its own and its name sorts before vda, so LOOPSERIAL would
    // appear if virtual devices were not skipped.
    tree.link("sys/block/loop0", "../devices/virtual/block/loop0");
    tree.write("sys/devices/virtual/block/loop0/serial", "LOOPSERIAL");

    // Three files lead from the root mount to its UUID: mountinfo gives device 254:1, the dev file
    // ties that number to vda1, and the by-uuid link ending in vda1 carries the UUID. The link's
    // target does not exist in the tree, so its name has to be enough. The first eight digits,
    // 0a1b2c3d, print as A1B2C3D.
    tree.write("proc/self/mountinfo", "28 1 254:1 / / rw,relatime - ext4 /dev/vda1 rw\n");
    tree.link("dev/disk/by-uuid/0a1b2c3d-4e5f-6071-8293-a4b5c6d7e8f9", "../../vda1");
    tree.write("sys/class/block/vda1/dev", "254:1\n");

    const std::string nic = "sys/devices/pci0000:00/0000:00:03.0/net/eth0";
    tree.write(nic + "/ifindex", "2\n");
    tree.write(nic + "/type", "1\n");
    tree.write(nic + "/addr_assign_type", "0\n");
    tree.write(nic + "/address", "00:1a:2b:3c:4d:5e\n");
    // Seen from net/eth0, "../.." is the PCI device's directory, so this card is backed by
    // hardware.
    tree.link(nic + "/device", "../..");
    tree.link("sys/class/net/eth0", "../../devices/pci0000:00/0000:00:03.0/net/eth0");
}

TEST(LinuxMachineSources, DescribesAFixtureMachine) {
    FixtureTree tree;
    buildMachine(tree, 0444);
    EXPECT_EQ(identity::buildMachineDescription(identity::LinuxMachineSources(tree.root(), false)),
              "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz Family 6 Model 158 Stepping 10 1F8BFBFF Maker Model X "
              "40414243-44454647-48494A4B-4C4D4E4F MB-1 BSN-9 QM00001 Unknown... A1B2C3D 00-1A-2B-3C-4D-5E");
}

// With the table restricted, maker and product still come from the published strings, but the UUID
// prints as zeroes. The board product is also "Unknown..." although board_name is readable,
// because both board fields fall back here.
TEST(LinuxMachineSources, RootOnlyFirmwareDataIsLeftOutForEveryone) {
    FixtureTree restricted;
    buildMachine(restricted, 0400);
    const auto text =
        identity::buildMachineDescription(identity::LinuxMachineSources(restricted.root(), false));
    EXPECT_EQ(text,
              "Intel(R) Core(TM) i7-8700 CPU @ 3.20GHz Family 6 Model 158 Stepping 10 1F8BFBFF Maker Model X "
              "00000000-00000000-00000000-00000000 Unknown... Unknown... QM00001 Unknown... A1B2C3D "
              "00-1A-2B-3C-4D-5E");

    // The same text as a user who cannot even see the restricted files.
    FixtureTree hidden;
    // Removing the files must give the same line as restricting them. The owner can still open a
    // file of mode 0400, so this fails if the result depends on who runs the program.
    buildMachine(hidden, 0400);
    std::filesystem::remove_all(hidden.root() / "sys/firmware");
    std::filesystem::remove(hidden.root() / "sys/class/dmi/id/board_serial");
    EXPECT_EQ(identity::buildMachineDescription(identity::LinuxMachineSources(hidden.root(), false)), text);
}

// This reads the real machine, whose values no test can know in advance, so it only asks for a
// text that is not empty and does not change between calls.
TEST(LinuxMachineSources, ThisMachineGivesTheSameTextEveryTime) {
    const std::string first = identity::buildUserInfo();
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(identity::buildUserInfo(), first);
}

}  // namespace
