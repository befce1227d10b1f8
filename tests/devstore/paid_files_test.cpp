/*
 * Checks the generated content of paid files and how those files are kept on disk. The bytes are a
 * function of the file name and the offset, so a test can work out the expected content without
 * storing it. Files that already have the right size are left untouched, and others are written
 * anew. Each test works in temporary folders of its own.
 */
#include "devstore/paid_files.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using testing_support::readFile;
using testing_support::TempDir;

devstore::PaidFile paidFile(const std::string& name, uint64_t bytes) {
    devstore::PaidFile file;
    file.file = name;
    file.bytes = bytes;
    return file;
}

TEST(PaidFiles, AnyOffsetGivesTheSameBytesAsReadingFromTheStart) {
    std::string whole(1000, '\0');
    devstore::fillPaidBytes("x.bin", 0, whole.data(), whole.size());
    // The pieces start on and off multiples of eight and the last one ends exactly at byte 1000,
    // so a generator that works in blocks must cope with partial blocks at both ends.
    for (const auto& [offset, length] :
         {std::pair<size_t, size_t>{0, 1}, {3, 5}, {7, 17}, {8, 8}, {993, 7}}) {
        std::string part(length, '\0');
        devstore::fillPaidBytes("x.bin", offset, part.data(), length);
        EXPECT_EQ(part, whole.substr(offset, length)) << offset;
    }
    // The name takes part in the content: the same range of another file differs.
    std::string other(1000, '\0');
    devstore::fillPaidBytes("y.bin", 0, other.data(), other.size());
    EXPECT_NE(whole, other);
}

TEST(PaidFiles, FilesAreMadeOnceWithTheirContentAndRemadeWhenTheSizeIsWrong) {
    TempDir a, b;
    std::string error;
    // 3145733 bytes, five more than a whole number of MiB, so writing in even chunks would leave a
    // short last one.
    const auto file = paidFile("game.bin", 3 * (1u << 20) + 5);
    ASSERT_TRUE(devstore::ensurePaidFile(a.path(), file, error)) << error;
    ASSERT_TRUE(devstore::ensurePaidFile(b.path(), file, error)) << error;
    const std::string content = readFile(a.path() / "game.bin");
    ASSERT_EQ(content.size(), file.bytes);
    EXPECT_TRUE(content == readFile(b.path() / "game.bin"));
    EXPECT_FALSE(std::filesystem::exists(a.path() / "game.bin.part"));

    // An unchanged time shows that the second call did not write the file again.
    const auto mtime = std::filesystem::last_write_time(a.path() / "game.bin");
    ASSERT_TRUE(devstore::ensurePaidFile(a.path(), file, error));
    EXPECT_EQ(std::filesystem::last_write_time(a.path() / "game.bin"), mtime);

    std::filesystem::resize_file(a.path() / "game.bin", 10);
    ASSERT_TRUE(devstore::ensurePaidFile(a.path(), file, error));
    EXPECT_TRUE(readFile(a.path() / "game.bin") == content);
}

TEST(PaidFiles, ACatalogueMakesOnlyItsMissingOrWrongFilesAndLeavesNoPartFiles) {
    TempDir dir;
    devstore::Catalogue catalogue;
    // One file for each state: kept.bin is right, short.bin will hold 3 bytes instead of 5000,
    // missing.bin has only a leftover part file, and empty.bin doesn't exist, so it must be made
    // even with no bytes.
    catalogue.files = {paidFile("kept.bin", 100), paidFile("short.bin", 5000),
                       paidFile("missing.bin", 3 << 20), paidFile("empty.bin", 0)};
    std::string error;
    ASSERT_TRUE(devstore::ensurePaidFile(dir.path(), catalogue.files[0], error)) << error;
    testing_support::writeFile(dir.path() / "short.bin", "cut");
    testing_support::writeFile(dir.path() / "missing.bin.part", "left by a crash");
    const auto kept = std::filesystem::last_write_time(dir.path() / "kept.bin");

    std::vector<std::string> written;
    ASSERT_TRUE(devstore::ensurePaidFiles(dir.path(), catalogue, error, [&](const devstore::PaidFile& file) {
        written.push_back(file.file);
    })) << error;
    // The callback runs for the files that were written, in catalogue order, and not for kept.bin.
    EXPECT_EQ(written, (std::vector<std::string>{"short.bin", "missing.bin", "empty.bin"}));
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "kept.bin"), kept);
    for (const auto& file : catalogue.files) {
        std::string expected(file.bytes, '\0');
        devstore::fillPaidBytes(file.file, 0, expected.data(), expected.size());
        EXPECT_TRUE(readFile(dir.path() / file.file) == expected) << file.file;
    }
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.push_back(entry.path().filename().string());
    }
    // Four names for four files means that the old part file is gone and no new one stayed behind.
    EXPECT_EQ(names.size(), catalogue.files.size());
}

TEST(PaidFiles, ALinkInPlaceOfAFileIsReplacedNotFollowed) {
    TempDir dir;
    testing_support::writeFile(dir.path() / "elsewhere", "keep me");
    std::filesystem::create_symlink(dir.path() / "elsewhere", dir.path() / "game.bin");
    std::string error;
    // "keep me" is 7 bytes long, the same as the wanted size. A size check that followed the link
    // would find the file correct and leave the link in place.
    ASSERT_TRUE(devstore::ensurePaidFile(dir.path(), paidFile("game.bin", 7), error)) << error;
    EXPECT_EQ(readFile(dir.path() / "elsewhere"), "keep me");
    EXPECT_FALSE(std::filesystem::is_symlink(dir.path() / "game.bin"));
    EXPECT_EQ(std::filesystem::file_size(dir.path() / "game.bin"), 7u);
}

}  // namespace
