/*
 * Checks how drives are found and read from sysfs, using small directory trees in place of the
 * real root. The helpers lay out device directories, sys/block links and identify files, and the
 * tests then read them through PublicFiles. The first two tests parse text alone, the middle ones
 * cover drive order, the pairing of identify data with drives and the other drive kinds, and the
 * last runs the whole path from files to the chosen serial and model.
 */
#include "identity/disk_sources_linux.h"

#include "identity/disk_identity.h"
#include "identity/fake_machine_sources.h"
#include "identity/fixture_tree.h"
#include "identity/machine_sources_linux.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using identity_test::FixtureTree;

// The kernel's text for an identify block: 256 four-digit hex words, eight to a line.
std::string identifyText(const identity::IdentifyBlock& block) {
    std::string text;
    for (size_t i = 0; i < block.size(); ++i) {
        // Four hex digits, one separator and the terminating NUL make exactly six bytes.
        char word[6];
        std::snprintf(word, sizeof word, "%04x%c", block[i], i % 8 == 7 ? '\n' : ' ');
        text += word;
    }
    return text;
}

// Builds a SCSI unit serial number page: byte 1 is the page code and byte 3 the length. Only one
// byte carries the length, so `serial` must not exceed 255 bytes. The braces build the header
// character by character, which keeps its NUL bytes.
std::string page80(const std::string& serial) {
    std::string page{'\x00', '\x80', '\x00', static_cast<char>(serial.size())};
    return page + serial;
}

// A block device under `device` (a path below sys/devices) linked from sys/block.
void addDrive(const FixtureTree& tree, const std::string& name, const std::string& device) {
    // The link target is relative to sys/block, as in the real sysfs. An absolute target would
    // lead out of the fixture into the running system.
    tree.directory("sys/devices/" + device + "/block/" + name);
    tree.link("sys/block/" + name, "../devices/" + device + "/block/" + name);
}

// The host and target directories are cut from the SCSI address: "3:3:0:0" gives host3 and
// target3:3:0. Nothing here ties `port` and `ataDevice` to that address, so callers must pass
// names that belong together, such as ata4, 3:3:0:0 and dev4.3.0.
void addAtaDrive(const FixtureTree& tree, const std::string& name, const std::string& port,
                 const std::string& scsi, const std::string& ataDevice, const std::string& serial) {
    const std::string host = "host" + scsi.substr(0, scsi.find(':'));
    addDrive(tree, name,
             "pci0000:00/0000:00:17.0/" + port + "/" + host + "/target" + scsi.substr(0, scsi.rfind(':')) +
                 "/" + scsi);
    // The identify file lies in a class directory of its own, not below the drive, so the reader
    // has to work out which drive it belongs to.
    tree.write("sys/class/ata_device/" + ataDevice + "/id",
               identifyText(identity_test::identifyBlock(serial, "Model of " + name)));
}

// Four characters are enough because the serials compared here are that long; the cut also removes
// their padding.
std::vector<std::string> serials(const std::vector<identity::IdentifyBlock>& blocks) {
    std::vector<std::string> out;
    for (const auto& b : blocks)
        out.push_back(identity::identifyFields(b).serial.substr(0, 4));
    return out;
}

// Each word takes five characters with its separator, so substr(5) leaves 255 words and the added
// "0000" makes 257. Both must be refused, as must text that is not hex.
TEST(DiskSources, IdentifyTextNeedsExactly256Words) {
    const auto block = identity_test::identifyBlock("SER1", "MODEL");
    EXPECT_EQ(identity::parseIdentifyText(identifyText(block)), block);
    EXPECT_FALSE(identity::parseIdentifyText(identifyText(block) + "0000\n"));
    EXPECT_FALSE(identity::parseIdentifyText(identifyText(block).substr(5)));
    EXPECT_FALSE(identity::parseIdentifyText("zzzz"));
}

TEST(DiskSources, UnitSerialPage) {
    EXPECT_EQ(identity::serialFromPage80(page80("  Z1234567")), "  Z1234567");
    EXPECT_EQ(identity::serialFromPage80(page80("")), "");
    // The header claims 16 bytes but only three follow, and those three are returned. The literal
    // is split because "\x10ABC" would be read as one long hex escape, and the explicit size keeps
    // the NUL bytes.
    EXPECT_EQ(identity::serialFromPage80(std::string("\x00\x80\x00\x10"
                                                     "ABC",
                                                     7)),
              "ABC");
    EXPECT_FALSE(
        identity::serialFromPage80(std::string("\x00\x83\x00\x03"
                                               "ABC",
                                               7)));
    EXPECT_FALSE(identity::serialFromPage80("\x00\x80"));
}

// The order comes from the device paths, not from the names: sdb sits on ata1 and so precedes sda
// on ata2. Sorting by name would put nvme0n1 first.
TEST(DiskSources, DrivesFollowTheirDevicePathsAndSkipVirtualDevices) {
    FixtureTree tree;
    addDrive(tree, "sdb", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0");
    addDrive(tree, "sda", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0");
    addDrive(tree, "nvme0n1", "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0");
    for (const char* name : {"loop0", "ram0", "zram0", "dm-0", "md0", "sr0"}) {
        addDrive(tree, name, std::string("virtual/") + name);
    }
    EXPECT_EQ(identity::driveNames(identity::PublicFiles(tree.root())),
              (std::vector<std::string>{"sdb", "sda", "nvme0n1"}));
}

TEST(DiskSources, IdentifyBlocksMatchTheirDrives) {
    FixtureTree tree;
    // sda is created first but sits on the later port, so SER1 must still come out ahead of SER2.
    addAtaDrive(tree, "sda", "ata2", "1:0:0:0", "dev2.0", "SER2");
    addAtaDrive(tree, "sdb", "ata1", "0:0:0:0", "dev1.0", "SER1");
    // A legacy port's second device, and a drive behind a port multiplier's link 3.
    addAtaDrive(tree, "sdc", "ata3", "2:0:1:0", "dev3.1", "SER3");
    addAtaDrive(tree, "sdd", "ata4", "3:3:0:0", "dev4.3.0", "SER4");
    // A drive whose identify data cannot be read, and one outside libata.
    addAtaDrive(tree, "sde", "ata5", "4:0:0:0", "dev5.0", "SER5");
    // The test owns this file and could open it at mode 0400, yet SER5 must not appear. Being
    // readable by the current process is not enough.
    std::filesystem::permissions(tree.root() / "sys/class/ata_device/dev5.0/id",
                                 std::filesystem::perms::owner_read);
    addDrive(tree, "sdf", "pci0000:00/0000:00:14.0/usb2/2-1/host6/target6:0:0/6:0:0:0");

    EXPECT_EQ(serials(identity::readAtaIdentifyBlocks(identity::PublicFiles(tree.root()))),
              (std::vector<std::string>{"SER1", "SER2", "SER3", "SER4"}));
}

TEST(DiskSources, NvmeControllersAndOtherDrives) {
    FixtureTree tree;
    const std::string nvme = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
    addDrive(tree, "nvme0n1", nvme);
    // Seen from block/nvme0n1, "../.." is the nvme0 directory, where the serial and model files
    // are.
    tree.link("sys/devices/" + nvme + "/block/nvme0n1/device", "../..");
    tree.write("sys/devices/" + nvme + "/serial", "S4EWNX0N123456      \n");
    tree.write("sys/devices/" + nvme + "/model", "Samsung SSD 970 EVO Plus 1TB            \n");

    const std::string virtio = "pci0000:00/0000:00:02.0/virtio1";
    addDrive(tree, "vda", virtio);
    // A virtio disk has its serial in the block directory itself. With no device link there is no
    // model to find, so that field comes back empty.
    tree.write("sys/devices/" + virtio + "/block/vda/serial", "overlayblk");

    const std::string scsi = "pci0000:00/0000:00:10.0/host2/target2:0:0/2:0:0:0";
    addDrive(tree, "sdg", scsi);
    tree.link("sys/devices/" + scsi + "/block/sdg/device", "../..");
    // The leading spaces of the page and the trailing spaces of the model must survive reading;
    // only the line end goes. Trimming is left to the later choice of a disk.
    tree.write("sys/devices/" + scsi + "/vpd_pg80", page80("  6000c29d1"));
    tree.write("sys/devices/" + scsi + "/model", "Virtual disk    \n");

    addDrive(tree, "vdb", "pci0000:00/0000:00:03.0/virtio2");  // no serial at all

    const identity::PublicFiles files(tree.root());
    const auto controllers = identity::readNvmeControllers(files);
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0].serial, "S4EWNX0N123456      ");
    EXPECT_EQ(controllers[0].model, "Samsung SSD 970 EVO Plus 1TB            ");

    const auto others = identity::readOtherDrives(files);
    // Stops the test before the indexing below could run past the end. The count also shows that
    // vdb, which has no serial, and the NVMe drive are left out.
    ASSERT_EQ(others.size(), 2u);
    EXPECT_EQ(others[0].serial, "overlayblk");
    EXPECT_EQ(others[0].model, "");
    EXPECT_EQ(others[1].serial, "  6000c29d1");
    EXPECT_EQ(others[1].model, "Virtual disk    ");
}

// The virtio disk is present in every tree, so the first two cases also show that ATA and NVMe
// drives take precedence over it. The ATA serial keeps its three leading spaces, while the NVMe
// one loses its padding.
TEST(DiskSources, TheDiskFieldsOfWholeTrees) {
    struct Case {
        const char* name;
        bool ata;
        bool nvme;
        const char* serial;
        const char* model;
    };
    const Case cases[] = {
        {"ATA first", true, true, "   WD-WCC4N123456789", "Model of sda"},
        {"NVMe without ATA", false, true, "S4EWNX0N123456", "Samsung SSD 970 EVO Plus 1TB"},
        {"virtio serial only", false, false, "overlayblk", ""},
    };
    for (const auto& c : cases) {
        FixtureTree tree;
        if (c.ata)
            addAtaDrive(tree, "sda", "ata1", "0:0:0:0", "dev1.0", "   WD-WCC4N123456789");
        if (c.nvme) {
            const std::string nvme = "pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0";
            addDrive(tree, "nvme0n1", nvme);
            tree.link("sys/devices/" + nvme + "/block/nvme0n1/device", "../..");
            tree.write("sys/devices/" + nvme + "/serial", "S4EWNX0N123456      \n");
            tree.write("sys/devices/" + nvme + "/model", "Samsung SSD 970 EVO Plus 1TB            \n");
        }
        addDrive(tree, "vda", "pci0000:00/0000:00:02.0/virtio1");
        tree.write("sys/devices/pci0000:00/0000:00:02.0/virtio1/block/vda/serial", "overlayblk");

        const auto disk = identity::diskIdentity(identity::LinuxMachineSources(tree.root(), false));
        EXPECT_EQ(disk.serial, c.serial) << c.name;
        EXPECT_EQ(disk.model, c.model) << c.name;
    }
}

}  // namespace
