#include "platform/drives.h"

#include "platform/folders.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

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

}  // namespace
