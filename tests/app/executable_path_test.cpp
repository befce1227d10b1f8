/*
 * Checks that the running program finds its own absolute path.
 */
#include "app/executable_path.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(ExecutablePathTest, NamesTheRunningProgramItself) {
    const std::filesystem::path path = runningExecutablePath();
    EXPECT_TRUE(path.is_absolute()) << path;
    EXPECT_EQ(path.filename(), "app_unit_tests");
    // symlink_status does not follow links, so a path that is itself a link fails here.
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path))) << path;
}

}  // namespace
