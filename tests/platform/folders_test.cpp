/*
 * Checks which folders the lookups return when the XDG variables, the user-dirs.dirs file and the
 * environment agree, conflict or hold unusable values. Each expectation is built from a TempHome's
 * own paths, so that object has to exist before a lookup runs. The last test needs none, as it
 * asks only about the running program.
 */
#include "platform/folders.h"

#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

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
        ScopedEnv relative("XDG_DATA_HOME", "relative/share");
        ScopedEnv empty("XDG_CONFIG_HOME", "");
        EXPECT_EQ(dataHome(), home.path() / ".local" / "share");
        EXPECT_EQ(configHome(), home.path() / ".config");
    }
}

// The file's entry wins over the environment, and "Desktop" under the home folder is the last
// resort. An entry that is present but empty still ends the search: with XDG_DESKTOP_DIR="" in the
// file, /srv/from-session is not used.
TEST(Folders, DesktopFolderFollowsUserDirsThenTheEnvironment) {
    const struct {
        const char* dirs;         // user-dirs.dirs; nullptr for no file
        const char* environment;  // XDG_DESKTOP_DIR; nullptr for none
        const char* expected;     // relative: under the home folder; "" for none
    } cases[] = {
        {nullptr, nullptr, "Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", nullptr, "Schreibtisch"},
        {"XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/other", "/srv/desk"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/dl\"\n", "/srv/from-session", "/srv/from-session"},
        {nullptr, "relative/desk", "Desktop"},
        {"XDG_DESKTOP_DIR=unquoted\n", nullptr, "Desktop"},
        {"XDG_DESKTOP_DIR=\"\"\n", "/srv/from-session", "Desktop"},
        // The home folder itself is how the session turns its desktop folder off.
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", nullptr, ""},
        {"XDG_DESKTOP_DIR=\"$HOME\"\n", nullptr, ""},
    };
    for (const auto& c : cases) {
        TempHome home;
        if (c.dirs != nullptr) {
            writeFile(home.configHome() / "user-dirs.dirs", c.dirs);
        }
        // Declared after home, so it is destroyed first at the end of each round.
        std::optional<ScopedEnv> environment;
        if (c.environment != nullptr) {
            environment.emplace("XDG_DESKTOP_DIR", c.environment);
        }
        const std::string expected = c.expected;
        // "" stays an empty path, "/srv/desk" is taken as it is, and "Schreibtisch" goes below the
        // home folder. The empty test comes first because front() needs a character.
        const fs::path want = expected.empty()          ? fs::path()
                              : expected.front() == '/' ? fs::path(expected)
                                                        : home.path() / expected;
        EXPECT_EQ(desktopDir(), want) << (c.dirs != nullptr ? c.dirs : "(no file)") << " "
                                      << (c.environment != nullptr ? c.environment : "");
    }
}

// Opening a pipe without a writer can block, and /dev/zero never ends, so a regression here may
// hang instead of failing.
TEST(Folders, UserDirsThatWouldHoldOrFloodTheReaderCountsAsNone) {
    TempHome home;
    const fs::path dirs = home.configHome() / "user-dirs.dirs";
    fs::create_directories(home.configHome());
    ASSERT_EQ(::mkfifo(dirs.c_str(), 0600), 0);
    EXPECT_EQ(desktopDir(), home.path() / "Desktop");
    fs::remove(dirs);
    fs::create_symlink("/dev/zero", dirs);
    EXPECT_EQ(desktopDir(), home.path() / "Desktop");
}

// The literal is the test binary's file name and must change along with it.
TEST(Folders, ExecutableIsThisTestProgram) {
    EXPECT_EQ(executablePath().filename(), "platform_unit_tests");
    EXPECT_EQ(executableDir(), executablePath().parent_path());
}

}  // namespace
