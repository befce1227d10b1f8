#include "platform/user_dirs.h"

#include "support/run_program.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kHome = "/home/player";

struct Case {
    const char* dirs;      // the text of user-dirs.dirs
    const char* expected;  // the desktop folder it names; nullptr for none, "" for named empty
    bool asTheShellSays;   // xdg-user-dir prints the same (its echo joins blanks, keeps slashes, reads \n)
};

const Case kCases[] = {
    // What xdg-user-dirs-update writes, in any language, and what people write by hand.
    {"XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/player/Desktop", true},
    {"# comment\nXDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "/home/player/桌面", true},
    {"XDG_DESKTOP_DIR=\"${HOME}/Bureau\"\n", "/home/player/Bureau", true},
    {"XDG_DESKTOP_DIR=$HOME/Plain\n", "/home/player/Plain", true},
    {"XDG_DESKTOP_DIR=\"$HOME\"/Split\n", "/home/player/Split", true},
    {"XDG_DESKTOP_DIR=\"/srv/desk\"\n", "/srv/desk", true},
    {"XDG_DESKTOP_DIR='/srv/single'\n", "/srv/single", true},
    {"  export XDG_DESKTOP_DIR=\"$HOME/Exported\"  # mine\n", "/home/player/Exported", true},
    {"XDG_DESKTOP_DIR=\"$HOME/Windows\"\r\n", "/home/player/Windows", false},
    {"XDG_DESKTOP_DIR=\"$HOME/Desktop/\"\n", "/home/player/Desktop", false},
    {"XDG_DESKTOP_DIR=\"$HOME/\"\n", "/home/player", false},
    {"XDG_DESKTOP_DIR=\"$HOME\"\n", "/home/player", true},
    {"XDG_DESKTOP_DIR=\"\"\n", "", false},
    // The last line that names the folder wins, as each assignment replaces the one before.
    {"XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n", "/home/player/Second", true},
    // Escapes and quotes are the shell's; a dollar or a quote escaped is a character of the name.
    {"XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"\n", "/home/player/My \"Desk\"", true},
    {"XDG_DESKTOP_DIR=\"$HOME/cost\\$5\"\n", "/home/player/cost$5", true},
    {"XDG_DESKTOP_DIR=\"$HOME/back\\\\slash\"\n", "/home/player/back\\slash", true},
    {"XDG_DESKTOP_DIR=\"$HOME/keep\\n\"\n", "/home/player/keep\\n", false},
    {"XDG_DESKTOP_DIR='/srv/$HOME'\n", "/srv/$HOME", true},
    {"XDG_DESKTOP_DIR=\"$HOME/two  spaces\"\n", "/home/player/two  spaces", false},
    // Nothing that only a shell could evaluate is evaluated: such a line is passed over.
    {"XDG_DESKTOP_DIR=\"$HOME/Kept\"\nXDG_DESKTOP_DIR=\"$(touch /tmp/owned)\"\n", "/home/player/Kept", false},
    {"XDG_DESKTOP_DIR=\"`id -un`\"\n", nullptr, false},
    {"XDG_DESKTOP_DIR=\"$USER/Desktop\"\n", nullptr, false},
    {"XDG_DESKTOP_DIR=\"$HOMEDIR/Desktop\"\n", nullptr, false},
    {"XDG_DESKTOP_DIR=\"$HOME/$LANG\"\n", nullptr, false},
    {"XDG_DESKTOP_DIR=\"/srv/a\"; touch /tmp/owned\n", nullptr, false},
    {"XDG_DESKTOP_DIR=/srv/a touch\n", nullptr, false},
    {"XDG_DESKTOP_DIR=~/Desktop\n", nullptr, false},
    {"XDG_DESKTOP_DIR=\"/srv/unterminated\n", nullptr, false},
    {"XDG_DESKTOP_DIR=\"/srv/continued\\\n", nullptr, false},
    // Lines that do not name the desktop folder.
    {"", nullptr, false},
    {"XDG_DESKTOP_DIR=relative/Desktop\n", nullptr, false},
    {"# XDG_DESKTOP_DIR=\"$HOME/Commented\"\n", nullptr, false},
    {"XDG_DESKTOP_DIRS=\"$HOME/Other\"\n", nullptr, false},
    {"XDG_DESKTOP_DIR = \"$HOME/Spaced\"\n", nullptr, false},
    {"xdg_desktop_dir=\"$HOME/Lower\"\n", nullptr, false},
};

std::string shown(const std::optional<fs::path>& folder) {
    return folder ? "\"" + folder->string() + "\"" : "(none)";
}

TEST(UserDirs, DesktopFolderIsReadAsTheShellWouldWithoutRunningIt) {
    for (const Case& c : kCases) {
        const std::optional<fs::path> expected =
            c.expected != nullptr ? std::optional<fs::path>(c.expected) : std::nullopt;
        EXPECT_EQ(shown(userDirFromText(c.dirs, "DESKTOP", kHome)), shown(expected)) << c.dirs;
    }
}

// The session's own tool, which has the shell source the file, agrees wherever its output is exact.
TEST(UserDirs, AgreesWithXdgUserDir) {
    testing_support::TempDir config;
    int compared = 0;
    for (const Case& c : kCases) {
        if (!c.asTheShellSays) {
            continue;
        }
        testing_support::writeFile(config.path() / "user-dirs.dirs", c.dirs);
        const testing_support::ProgramResult result = testing_support::runProgram(
            "/usr/bin/xdg-user-dir", {"DESKTOP"},
            {.environment = std::map<std::string, std::string>{{"HOME", kHome.string()},
                                                               {"XDG_CONFIG_HOME", config.path().string()},
                                                               {"PATH", "/usr/bin:/bin"}}});
        ASSERT_EQ(result.exitCode, 0) << "xdg-user-dir (scripts/setup installs it) for " << c.dirs;
        EXPECT_EQ(result.output, std::string(c.expected) + "\n") << c.dirs;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
