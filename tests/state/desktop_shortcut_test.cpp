/*
 * Checks when the desktop shortcut is written and that its text is a valid launcher. The first two
 * tests run CreateDesktopShortcut() in a temporary home; the third passes awkward folders straight
 * to desktopEntryText(), so nothing needs to be installed there. Written shortcuts and generated
 * texts both go through the desktop-file-validate tool, which must be present.
 */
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

    CreateDesktopShortcut();
    EXPECT_FALSE(fs::exists(shortcut));

    writeFile(installDir() / "Tavrinel2", "#!/bin/true\n", true);
    CreateDesktopShortcut();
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
    CreateDesktopShortcut();
    EXPECT_FALSE(fs::exists(desktopDir()));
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
