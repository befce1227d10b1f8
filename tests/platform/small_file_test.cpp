/*
 * Checks that readSmallFile returns content only for a regular file within a size cap, and tells
 * the ways of failing apart. The main test lays out one file system object per outcome in a
 * temporary folder and then reads them all with the same cap. In the cases that fail, the content
 * has to be empty.
 */
#include "platform/small_file.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Small enough that files just at and just over the limit are cheap to make: 16 bytes are read, 17
// are refused.
constexpr std::size_t kCap = 16;

class SmallFileTest : public ::testing::Test {
protected:
    // Builds a path in this test's own folder; nothing is created by it.
    fs::path at(const std::string& name) const { return dir_.path() / name; }

    TempDir dir_;
};

TEST_F(SmallFileTest, ReadsOnlyARegularFileWithinTheCap) {
    writeFile(at("empty"), "");
    writeFile(at("short"), "abc");
    writeFile(at("full"), std::string(kCap, 'x'));
    writeFile(at("over"), std::string(kCap + 1, 'x'));
    fs::create_directory(at("folder"));
    ASSERT_EQ(::mkfifo(at("fifo").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", at("zero"));
    fs::create_symlink(at("short"), at("link"));
    fs::create_symlink(at("nowhere"), at("dangling"));
    // A link to itself cannot be resolved, so opening it fails without the target being missing.
    fs::create_symlink(at("loop"), at("loop"));
    // A huge size on record, with nothing behind it: refused by its size, before anything is read.
    {
        const int fd = ::open(at("sparse").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        // The shift is done in off_t because 1 << 40 overflows a 32-bit int. The result is a
        // recorded size of 1 TiB that takes up almost no disk space.
        ASSERT_EQ(::ftruncate(fd, off_t{1} << 40), 0);
        ::close(fd);
    }

    struct Case {
        const char* name;
        SmallFileRead result;
        std::string content;
    };
    // "short/below" treats a regular file as a folder and counts as missing, like a dangling link.
    // Links are followed: "link" gives the text of its target, and "zero" is judged as the device
    // it leads to.
    const Case cases[] = {
        {"empty", SmallFileRead::Ok, ""},
        {"short", SmallFileRead::Ok, "abc"},
        {"full", SmallFileRead::Ok, std::string(kCap, 'x')},
        {"over", SmallFileRead::TooLarge, ""},
        {"sparse", SmallFileRead::TooLarge, ""},
        {"missing", SmallFileRead::Missing, ""},
        {"short/below", SmallFileRead::Missing, ""},
        {"dangling", SmallFileRead::Missing, ""},
        {"link", SmallFileRead::Ok, "abc"},
        {"folder", SmallFileRead::NotRegular, ""},
        // A pipe nobody writes to must not hold the reader at its open.
        {"fifo", SmallFileRead::NotRegular, ""},
        {"zero", SmallFileRead::NotRegular, ""},
        {"loop", SmallFileRead::Failed, ""},
    };
    for (const Case& c : cases) {
        const SmallFile read = readSmallFile(at(c.name), kCap);
        EXPECT_EQ(read.result, c.result) << c.name;
        EXPECT_EQ(read.content, c.content) << c.name;
    }
}

TEST_F(SmallFileTest, AFileThatCannotBeOpenedIsNotTakenForMissing) {
    // Permission bits do not stop root from reading, so the case below could not arise.
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root reads any file";
    }
    writeFile(at("locked"), "abc");
    fs::permissions(at("locked"), fs::perms::none);
    // A caller that took this for missing might create a new file over one that exists.
    EXPECT_EQ(readSmallFile(at("locked"), kCap).result, SmallFileRead::Failed);
}

}  // namespace
