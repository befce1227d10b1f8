/*
 * Checks where the folder functions point as the environment and the user-dirs file change. Apart
 * from the last test, each builds its own TempHome first and compares the answers with paths
 * derived from that home. A setting that is missing, malformed or unreadable is expected to lead
 * to the default folder, not to an error.
 */
#include "platform/folders.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

TEST(Folders, XdgVariablesCountOnlyWhenAbsolute) {
    TempHome home;
    EXPECT_EQ(configHome(), home.configHome());
    EXPECT_EQ(installDir(), home.dataHome() / "Tavrinel2");
    {
        // Both variables are overridden inside the block only. A relative path and an empty value
        // have to give the same answer as an unset variable: the default below the home folder.
        ScopedEnv relative("XDG_DATA_HOME", "relative/share");
        ScopedEnv empty("XDG_CONFIG_HOME", "");
        EXPECT_EQ(dataHome(), home.path() / ".local" / "share");
        EXPECT_EQ(configHome(), home.path() / ".config");
    }
}

TEST(Folders, DesktopFolderFollowsUserDirs) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", "Schreibtisch"},
        {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "桌面"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "Desktop"},
        {"XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk"},
        {"XDG_DESKTOP_DIR=unquoted\n", "Desktop"},
    };
    for (const auto& [dirs, expected] : cases) {
        TempHome home;
        // The first case writes no file at all, so it covers a missing user-dirs.dirs.
        if (!dirs.empty()) {
            writeFile(home.configHome() / "user-dirs.dirs", dirs);
        }
        // An expectation with a leading slash is taken as it is; the others are below the home, so
        // "Schreibtisch" becomes home/Schreibtisch.
        const fs::path want = expected.front() == '/' ? fs::path(expected) : home.path() / expected;
        EXPECT_EQ(desktopDir(), want) << dirs;
    }
}

TEST(Folders, UserDirsThatWouldHoldOrFloodTheReaderCountsAsNone) {
    TempHome home;
    const fs::path dirs = home.configHome() / "user-dirs.dirs";
    fs::create_directories(home.configHome());
    // Opening a pipe without a writer normally blocks, so a plain open would hang here.
    ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
    EXPECT_EQ(desktopDir(), home.path() / "Desktop");
    fs::remove(dirs);
    // /dev/zero has no end, so a reader without a limit or a type check would not return.
    fs::create_symlink("/dev/zero", dirs);
    EXPECT_EQ(desktopDir(), home.path() / "Desktop");
}

TEST(Folders, ExecutableIsThisTestProgram) {
    EXPECT_EQ(executablePath().filename(), "platform_unit_tests");
    EXPECT_EQ(executableDir(), executablePath().parent_path());
}

}  // namespace
