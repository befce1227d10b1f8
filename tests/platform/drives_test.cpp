#include "platform/drives.h"

#include "platform/folders.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace {

TEST(Drives, HomeComesFirstAndEveryRootIsWritable) {
    testing_support::TempHome home;
    const auto roots = listDriveRoots();
    ASSERT_FALSE(roots.empty());
    EXPECT_EQ(roots.front().root, homeDir());
    for (const auto& r : roots) {
        uint64_t bytes = 0;
        EXPECT_TRUE(freeBytesAvailable(r.root, bytes)) << r.root;
    }
    uint64_t bytes = 0;
    EXPECT_FALSE(freeBytesAvailable(home.path() / "no" / "such" / "folder", bytes));
}

// A download's part file may be reserved whole before any byte arrives, or grow as bytes arrive: what it
// still needs from the disk is what is not set aside yet.
TEST(Drives, AllocatedBytesCountWhatIsSetAsideNotTheSize) {
    testing_support::TempDir dir;
    constexpr off_t kSize = 1 << 20;
    const auto make = [&](const char* name, bool reserve) {
        const int fd = ::open((dir.path() / name).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        EXPECT_EQ(reserve ? ::posix_fallocate(fd, 0, kSize) : ::ftruncate(fd, kSize), 0);
        ::close(fd);
    };
    make("reserved.part", true);
    make("sparse.part", false);
    EXPECT_GE(allocatedBytes(dir.path() / "reserved.part"), static_cast<uint64_t>(kSize));
    EXPECT_LT(allocatedBytes(dir.path() / "sparse.part"), static_cast<uint64_t>(kSize));
    EXPECT_EQ(allocatedBytes(dir.path() / "missing.part"), 0u);
    EXPECT_EQ(allocatedBytes(dir.path()), 0u);
}

// Removable media as the kernel describes them under /sys/class/block, in a made-up tree: a partition's
// disk tells, and so does the bus it hangs off.
TEST(Drives, RemovableDevicesAreKnownByTheirDiskOrTheirBus) {
    testing_support::TempDir sys;
    namespace fs = std::filesystem;
    const fs::path devices = sys.path() / "devices";
    const fs::path classBlock = sys.path() / "class" / "block";
    fs::create_directories(classBlock);
    struct Disk {
        const char* name;
        const char* where;  // below devices/
        const char* removable;
        const char* type;  // device/type, or nothing
    };
    const Disk disks[] = {
        {"sda", "pci0000:00/ata1/host0/target0:0:0/0:0:0:0/block", "0", nullptr},
        {"sdb", "pci0000:00/0000:00:14.0/usb2/2-1/host6/target6:0:0/6:0:0:0/block", "0", nullptr},
        {"sdc", "pci0000:00/ata2/host1/target1:0:0/1:0:0:0/block", "1", nullptr},
        {"mmcblk0", "platform/mmc_host/mmc0/mmc0:0001/block", "0", "MMC"},
        {"mmcblk1", "platform/mmc_host/mmc1/mmc1:aaaa/block", "0", "SD"},
    };
    for (const Disk& disk : disks) {
        const fs::path folder = devices / disk.where / disk.name;
        // The first partition: "sda1", but "mmcblk0p1" after a name that ends in a digit.
        const std::string name = disk.name;
        const std::string partition =
            name + (std::isdigit(static_cast<unsigned char>(name.back())) ? "p1" : "1");
        fs::create_directories(folder / partition);
        fs::create_directories(folder / "device");
        testing_support::writeFile(folder / "removable", std::string(disk.removable) + "\n");
        if (disk.type != nullptr) {
            testing_support::writeFile(folder / "device" / "type", std::string(disk.type) + "\n");
        }
        fs::create_directory_symlink(folder, classBlock / disk.name);
        fs::create_directory_symlink(folder / partition, classBlock / partition);
    }
    struct Case {
        const char* device;
        bool removable;
    };
    const Case cases[] = {
        {"/dev/sda1", false},     {"/dev/sda", false},    {"/dev/sdb1", true},
        {"/dev/sdb", true},       {"/dev/sdc1", true},    {"/dev/mmcblk0p1", false},
        {"/dev/mmcblk1p1", true}, {"/dev/mmcblk1", true}, {"/dev/nvme0n1p1", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRemovableDevice(c.device, classBlock), c.removable) << c.device;
    }
}

}  // namespace
