#pragma once

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

namespace testing_support {

// A file as a program running from it sees it: the same file as long as inode and modification time
// stay. A copy written over it, or a new file renamed into its place, changes one of them.
struct FileIdentity {
    ino_t inode = 0;
    timespec modified{};

    static FileIdentity of(const std::filesystem::path& file) {
        struct stat st {};
        EXPECT_EQ(::stat(file.c_str(), &st), 0) << file;
        return {st.st_ino, st.st_mtim};
    }
    bool operator==(const FileIdentity& other) const {
        return inode == other.inode && modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

}  // namespace testing_support
