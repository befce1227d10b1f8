#include "state/desktop_shortcut.h"

#include "platform/folders.h"
#include "platform/process.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

namespace fs = std::filesystem;
using testing_support::ScopedEnv;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

// A tool that cannot be started or is killed by a signal counts as a failed validation. waitpid()
// also reaps the child.
bool validates(const fs::path& file) {
    auto pid = startProcess("desktop-file-validate", {file.string()});
    if (!pid) {
        return false;
    }
    int status = 0;
    ::waitpid(*pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(DesktopShortcut, AppearsOnlyOnceTheClientIsInstalled) {
    TempHome home;
    fs::create_directories(desktopDir());
    const fs::path shortcut = desktopDir() / "Tavrinel2.desktop";

    EXPECT_EQ(CreateDesktopShortcut(), ShortcutResult::NotInstalled);
    EXPECT_FALSE(fs::exists(shortcut));

    writeFile(installDir() / "Tavrinel2", "#!/bin/true\n", true);
    EXPECT_EQ(CreateDesktopShortcut(), ShortcutResult::Created);
    ASSERT_TRUE(fs::exists(shortcut));
    struct stat info {};
    ASSERT_EQ(::stat(shortcut.c_str(), &info), 0);
    EXPECT_TRUE(info.st_mode & S_IXUSR);
    EXPECT_TRUE(validates(shortcut));
    const std::string text = testing_support::readFile(shortcut);
    EXPECT_NE(text.find("Exec=\"" + (installDir() / "Tavrinel2").string() + "\" /fix\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("Path=" + installDir().string() + "\n"), std::string::npos) << text;
}

TEST(DesktopShortcut, MissingDesktopFolderIsNotCreated) {
    TempHome home;
    writeFile(installDir() / "Tavrinel2", "#!/bin/true\n", true);
    EXPECT_EQ(CreateDesktopShortcut(), ShortcutResult::NoDesktop);
    EXPECT_FALSE(fs::exists(desktopDir()));
}

// The launcher goes to the folder the session names, and a desktop it cannot go to is told with the
// folder the session names, if any.
TEST(DesktopShortcut, GoesToTheSessionsDesktopFolderOrSaysWhyNot) {
    const struct {
        const char* what;
        const char* dirs;    // user-dirs.dirs
        const char* folder;  // under the home folder: what is made there; nullptr for nothing
        bool folderIsAFile;
        bool entryIsAFolder;  // Tavrinel2.desktop is taken by a folder
        ShortcutResult result;
        const char* told;  // the text told, the folder after it
    } cases[] = {
        {"named in the user's language", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n", "桌面", false, false,
         ShortcutResult::Created, ""},
        {"named but missing", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n", nullptr, false, false,
         ShortcutResult::NoDesktop, "找不到桌面文件夹，无法创建桌面快捷方式。\n{home}/桌面"},
        {"turned off", "XDG_DESKTOP_DIR=\"$HOME/\"\n", nullptr, false, false, ShortcutResult::NoDesktop,
         "找不到桌面文件夹，无法创建桌面快捷方式。"},
        {"a file, not a folder", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n", "Desk", true, false,
         ShortcutResult::NoDesktop, "找不到桌面文件夹，无法创建桌面快捷方式。\n{home}/Desk"},
        {"the launcher's name taken", "", "Desktop", false, true, ShortcutResult::Unwritable,
         "无法创建桌面快捷方式，请检查文件夹是否可以写入：{home}/Desktop"},
    };
    for (const auto& c : cases) {
        TempHome home;
        writeFile(installDir() / "Tavrinel2", "#!/bin/true\n", true);
        writeFile(home.configHome() / "user-dirs.dirs", c.dirs);
        if (c.folder != nullptr && c.folderIsAFile) {
            writeFile(home.path() / c.folder, "");
        } else if (c.folder != nullptr) {
            fs::create_directories(home.path() / c.folder);
        }
        if (c.entryIsAFolder) {
            fs::create_directories(home.path() / c.folder / "Tavrinel2.desktop");
        }
        const ShortcutResult result = CreateDesktopShortcut();
        EXPECT_EQ(result, c.result) << c.what;
        std::string told = c.told;
        if (const std::size_t at = told.find("{home}"); at != std::string::npos) {
            told.replace(at, 6, home.path().string());
        }
        EXPECT_EQ(DesktopShortcutFailedText(result), told) << c.what;
        const bool made = c.result == ShortcutResult::Created;
        EXPECT_EQ(fs::is_regular_file(home.path() / (c.folder != nullptr ? c.folder : "Desktop") /
                                      "Tavrinel2.desktop"),
                  made)
            << c.what;
        EXPECT_FALSE(fs::exists(home.path() / "Tavrinel2.desktop")) << c.what << ": not in the home folder";
    }
}

TEST(DesktopShortcut, AwkwardInstallPathsStayOneArgument) {
    testing_support::TempDir dir;
    // Two layers of escaping apply: quoting in Exec puts a backslash before a dollar sign,
    // backquote, double quote or backslash, then the entry's string rules double each backslash.
    // So $ becomes \\$ and one backslash becomes four. A percent sign is doubled because it starts
    // a field code.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/home/a b/.local/share/Tavrinel2", R"(Exec="/home/a b/.local/share/Tavrinel2/Tavrinel2" /fix)"},
        {"/home/$x`y`/T", R"(Exec="/home/\\$x\\`y\\`/T/Tavrinel2" /fix)"},
        {"/home/100%/T", R"(Exec="/home/100%%/T/Tavrinel2" /fix)"},
        {"/home/q\"uote\\/T", R"(Exec="/home/q\\"uote\\\\/T/Tavrinel2" /fix)"},
    };
    for (const auto& [folder, exec] : cases) {
        const std::string text = desktopEntryText(fs::path(folder) / "Tavrinel2", folder);
        EXPECT_NE(text.find(exec + "\n"), std::string::npos) << text;
        writeFile(dir.path() / "t.desktop", text);
        EXPECT_TRUE(validates(dir.path() / "t.desktop")) << text;
    }
}

}  // namespace
