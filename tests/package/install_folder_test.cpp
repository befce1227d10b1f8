/*
 * Exercises InstallFolder against real temporary directories, checking results through the
 * filesystem as well as through its return values. Each test opens a folder, then passes parsed
 * relative names and a writer callback that fills the descriptor it is handed. Together the tests
 * pin down three rules: missing folders are created, existing names are never overwritten, and
 * symbolic links below the folder are not followed.
 */
#include "package/install_folder.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::writeFile;

// The parse result is dereferenced unchecked, so pass only text that parseRelativeName accepts.
RelativeName nameOf(const std::string& text) {
    return *parseRelativeName(text);
}

// Captures the text by value, so the callback stays valid after the argument is gone; a short
// write counts as failure.
auto writing(const std::string& text) {
    return
        [text](int fd) { return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()); };
}

TEST(InstallFolderTest, CreatesFilesAndTheirFolders) {
    testing_support::TempDir dir;
    const auto folder = InstallFolder::open(dir.path() / "new" / "Tavrinel2");
    ASSERT_TRUE(folder);
    EXPECT_FALSE(folder->contains(nameOf("Sounds/done.wav")));
    EXPECT_TRUE(folder->createFile(nameOf("Sounds/done.wav"), 0644, writing("ding")));
    EXPECT_TRUE(folder->contains(nameOf("Sounds/done.wav")));
    EXPECT_EQ(readFile(dir.path() / "new" / "Tavrinel2" / "Sounds" / "done.wav"), "ding");
    EXPECT_TRUE(folder->makeFolders(nameOf("Docs/")));
    EXPECT_TRUE(fs::is_directory(dir.path() / "new" / "Tavrinel2" / "Docs"));
}

TEST(InstallFolderTest, NeverReplacesAndLeavesNothingOfAFailedWrite) {
    testing_support::TempDir dir;
    const auto folder = InstallFolder::open(dir.path());
    ASSERT_TRUE(folder);
    writeFile(dir.path() / "engine.so", "installed");
    EXPECT_FALSE(folder->createFile(nameOf("engine.so"), 0644, writing("newer")));
    EXPECT_EQ(readFile(dir.path() / "engine.so"), "installed");

    EXPECT_FALSE(folder->createFile(nameOf("cut.so"), 0644, [](int fd) {
        // Half the file is written, then the writer fails.
        const ssize_t written = ::write(fd, "half", 4);
        // Always false; the comparison merely uses the result of write.
        return written == 4 && false;
    }));
    EXPECT_FALSE(fs::exists(dir.path() / "cut.so"));
    // Only engine.so may remain: a leftover temporary file under another name would make the count
    // 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(InstallFolderTest, DoesNotFollowLinksBelowTheFolder) {
    testing_support::TempDir dir;
    testing_support::TempDir outside;
    const auto folder = InstallFolder::open(dir.path());
    ASSERT_TRUE(folder);
    fs::create_directory_symlink(outside.path(), dir.path() / "Sounds");
    // target.so is never created, so this link dangles.
    fs::create_symlink(outside.path() / "target.so", dir.path() / "engine.so");

    EXPECT_FALSE(folder->createFile(nameOf("Sounds/done.wav"), 0644, writing("ding")));
    EXPECT_FALSE(folder->makeFolders(nameOf("Sounds/more/")));
    // A dangling link counts as present and is left alone.
    EXPECT_TRUE(folder->contains(nameOf("engine.so")));
    EXPECT_FALSE(folder->createFile(nameOf("engine.so"), 0644, writing("x")));
    // Catches anything written through either link, such as done.wav, more or target.so.
    EXPECT_TRUE(fs::is_empty(outside.path()));
}

}  // namespace
