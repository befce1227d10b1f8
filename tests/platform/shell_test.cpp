/*
 * Checks which targets may be handed to the desktop and what the opener then receives. FakeOpener
 * has to be built before the calls under test, as it redirects PATH and the bus address for its
 * lifetime. The opener's script writes its arguments to a file, and waitForCalls polls that file
 * because the call returns before the script has finished.
 */
#include "platform/shell.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Puts a stand-in xdg-open first in PATH that appends its arguments to a file, and keeps the
// session bus out of reach so that revealing a file falls back to opening its folder.
class FakeOpener {
public:
    // The script ends each argument with a bar and each call with a line feed, so a blank inside
    // an argument can be told from a second argument.
    FakeOpener()
        : path_("PATH", (dir_.path() / "bin").string() + ":/usr/bin:/bin"),
          bus_("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (dir_.path() / "no-bus").string()) {
        writeFile(dir_.path() / "bin" / "xdg-open",
                  "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + record().string() + "\"\necho >> \"" +
                      record().string() + "\"\n",
                  true);
    }

    fs::path record() const { return dir_.path() / "opened"; }
    const fs::path& dir() const { return dir_.path(); }

    // Waits until `lines` calls have been recorded (the opener runs detached).
    std::string waitForCalls(size_t lines) const {
        // Gives up after 500 rounds of 20 ms, about 10 seconds.
        for (int i = 0; i < 500; ++i) {
            const std::string text = readFile(record());
            // The line feed is written after the arguments, so counting line feeds counts calls
            // whose arguments are complete.
            if (static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) >= lines) {
                return text;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // On a timeout the text so far is returned, and the caller's comparison shows what is
        // missing.
        return readFile(record());
    }

private:
    // Has to be declared before the two variables: members are initialised in this order, and both
    // values are built from this folder's path. It is also destroyed after them.
    TempDir dir_;
    ScopedEnv path_;
    ScopedEnv bus_;
};

TEST(Shell, OnlyWebAddressesAndLocalFoldersAreOpened) {
    FakeOpener opener;
    const std::string folder = opener.dir().string();
    // This file exists, so its refusal below is due to its being no folder.
    writeFile(opener.dir() / "file.txt", "x");
    const std::vector<std::pair<std::string, bool>> cases = {
        {"https://help.example.com/contact?id=1&x=%20", true},
        {"HTTP://Example.com/", true},
        {"https://例え.jp/页面", true},
        {folder, true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com/", false},
        {"https://", false},
        {"-h", false},
        {"--help", false},
        {"https://example.com/`id`", false},
        {"https://example.com/a b", false},
        {"https://example.com/\"quoted\"", false},
        {"ls; rm -rf ~", false},
        {"$(reboot)", false},
        {"", false},
        {std::string("https://ok\0evil", 15), false},
        {"relative/folder", false},
        {folder + "/missing", false},
        {(opener.dir() / "file.txt").string(), false},
    };
    for (const auto& [target, openable] : cases) {
        EXPECT_EQ(isShellOpenable(target), openable) << target;
    }
    // All refused targets go first, so that a stray call would be recorded ahead of the allowed
    // one below.
    for (const auto& [target, openable] : cases) {
        if (!openable) {
            EXPECT_FALSE(shellOpen(target)) << target;
        }
    }
    // Refused targets start nothing, so the first call recorded is the allowed one.
    ASSERT_TRUE(shellOpen("https://help.example.com/a?b=c"));
    EXPECT_EQ(opener.waitForCalls(1), "https://help.example.com/a?b=c|\n");
}

TEST(Shell, RevealFallsBackToOpeningTheFolderWithoutAFileManagerService) {
    FakeOpener opener;
    writeFile(opener.dir() / "dl" / "game.zip", "x");
    ASSERT_TRUE(revealInFileManager(opener.dir() / "dl" / "game.zip"));
    // The argument is the folder that holds the archive, without the file's name.
    EXPECT_EQ(opener.waitForCalls(1), (opener.dir() / "dl").string() + "|\n");
    EXPECT_FALSE(revealInFileManager("relative.zip"));
}

TEST(Shell, FileUriEscapesEverythingButPlainPathCharacters) {
    // The blank becomes %20 and the hash %23, which would otherwise begin a fragment. Other
    // characters are escaped by their UTF-8 bytes: 游 is E6 B8 B8, hence %E6%B8%B8. The slashes
    // stay.
    EXPECT_EQ(fileUri("/home/u/My Games/游戏#1.zip"), "file:///home/u/My%20Games/%E6%B8%B8%E6%88%8F%231.zip");
}

}  // namespace
