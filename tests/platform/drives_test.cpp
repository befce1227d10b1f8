#include "platform/drives.h"

#include "platform/folders.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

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

}  // namespace
