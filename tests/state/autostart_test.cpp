/*
 * Checks that SyncAutostart() brings the autostart entry into line with the setting, and that its
 * result tells whether it managed. A row of the table names the state before and after; the test
 * builds the first in a new temporary home with put(), calls SyncAutostart() once and compares
 * what stands on disk. Expected texts come from desktopEntryText(), so the entry's exact wording
 * is not checked here.
 */
#include "state/autostart.h"

#include "platform/folders.h"
#include "state/desktop_shortcut.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempHome;
using testing_support::writeFile;

namespace {

// What stands at the entry's place before and after.
enum class Found { Nothing, Current, Moved, Edited, Folder };

// installDir() depends on the temporary home, so this has to be called while the row's TempHome is
// alive.
std::string currentEntry() {
    return desktopEntryText(installDir() / "Tavrinel2", installDir());
}
std::string movedEntry() {
    return desktopEntryText("/opt/old/Tavrinel2", "/opt/old");
}
// The session's own settings tool may add keys of its own to an entry that starts the right program.
std::string editedEntry() {
    // The text differs from currentEntry() but starts the same program, so the sync has to leave
    // it alone, whereas movedEntry() has to be replaced.
    return currentEntry() + "X-GNOME-Autostart-Delay=5\n";
}

void put(Found found, const fs::path& entry) {
    switch (found) {
        case Found::Nothing:
            break;
        case Found::Current:
            writeFile(entry, currentEntry());
            break;
        case Found::Moved:
            writeFile(entry, movedEntry());
            break;
        case Found::Edited:
            writeFile(entry, editedEntry());
            break;
        case Found::Folder:
            // Writing a file inside creates the folder itself and keeps it non-empty, so it cannot
            // be replaced by a file or removed as one.
            writeFile(entry / "inside", "x");
            break;
    }
}

// The entry's text; nothing when there is no file.
std::optional<std::string> entryText(const fs::path& entry) {
    std::error_code ec;
    if (!fs::is_regular_file(entry, ec)) {
        return std::nullopt;
    }
    return readFile(entry);
}

TEST(Autostart, EntryFollowsTheSetting) {
    // folderIsAFile puts a plain file where the autostart folder belongs. Turning the entry on
    // then fails, but turning it off succeeds, since no entry can exist there. Not being installed
    // also counts as success: nothing is written and the result is true.
    const struct Case {
        const char* what;
        bool on;
        bool installed;
        Found before;
        bool folderIsAFile;
        bool ok;
        Found after;
    } cases[] = {
        {"on, none yet", true, true, Found::Nothing, false, true, Found::Current},
        {"on, written already", true, true, Found::Current, false, true, Found::Current},
        {"on, installation moved", true, true, Found::Moved, false, true, Found::Current},
        {"on, edited by the session", true, true, Found::Edited, false, true, Found::Edited},
        {"on, not installed yet", true, false, Found::Nothing, false, true, Found::Nothing},
        {"on, folder cannot be made", true, true, Found::Nothing, true, false, Found::Nothing},
        {"on, a folder in the entry's place", true, true, Found::Folder, false, false, Found::Folder},
        {"off, entry there", false, true, Found::Current, false, true, Found::Nothing},
        {"off, stale entry of a moved installation", false, true, Found::Moved, false, true, Found::Nothing},
        {"off, none", false, true, Found::Nothing, false, true, Found::Nothing},
        {"off, no folder", false, true, Found::Nothing, true, true, Found::Nothing},
        {"off, a folder in the entry's place", false, true, Found::Folder, false, false, Found::Folder},
    };
    for (const Case& c : cases) {
        // A new home for each row keeps the entries of one row out of the next.
        TempHome home;
        const fs::path entry = home.configHome() / "autostart" / "Tavrinel2.desktop";
        if (c.installed) {
            writeFile(installDir() / "Tavrinel2", "#!/bin/true\n", true);
        }
        if (c.folderIsAFile) {
            writeFile(home.configHome() / "autostart", "not a folder");
        }
        put(c.before, entry);

        EXPECT_EQ(SyncAutostart(c.on), c.ok) << c.what;
        switch (c.after) {
            case Found::Nothing:
                // fs::exists() also gives false when the parent is a plain file, so this check
                // holds for the folderIsAFile rows too.
                EXPECT_FALSE(fs::exists(entry)) << c.what;
                break;
            case Found::Current:
                EXPECT_EQ(entryText(entry), currentEntry()) << c.what;
                break;
            case Found::Edited:
                EXPECT_EQ(entryText(entry), editedEntry()) << c.what;
                break;
            case Found::Moved:
                EXPECT_EQ(entryText(entry), movedEntry()) << c.what;
                break;
            case Found::Folder:
                EXPECT_TRUE(fs::is_directory(entry)) << c.what;
                break;
        }
        // Written in place of the old one: no temporary file is left beside it.
        if (fs::is_directory(entry.parent_path())) {
            std::vector<std::string> names;
            for (const auto& item : fs::directory_iterator(entry.parent_path())) {
                names.push_back(item.path().filename().string());
            }
            EXPECT_LE(names.size(), 1u) << c.what;
        }
    }
}

// The autostart entry and the desktop shortcut are the same launcher.
TEST(Autostart, EntryStartsWhatTheDesktopShortcutStarts) {
    TempHome home;
    writeFile(installDir() / "Tavrinel2", "#!/bin/true\n", true);
    // CreateDesktopShortcut() does not make the desktop folder and writes nothing before the
    // program is installed, so both have to be there first.
    fs::create_directories(desktopDir());
    CreateDesktopShortcut();
    ASSERT_TRUE(SyncAutostart(true));
    EXPECT_EQ(readFile(autostartDir() / "Tavrinel2.desktop"), readFile(desktopDir() / "Tavrinel2.desktop"));
    EXPECT_EQ(autostartDir(), home.configHome() / "autostart");
}

}  // namespace
