/*
 * Drives the settings dialog through its own controls and checks what it leaves behind in the
 * settings file, in global().settings, on disk and in a scripted download engine. A test seeds the
 * file with `store`, then `run` registers a callback for the "optionframe" window and opens the
 * dialog; the callback reads or changes controls and must end the dialog by clicking a button.
 * `run` then returns 1 for an applied dialog and 0 for a cancelled one, and the test reads the
 * file back through `stored`. A message box over the dialog is answered by a separate "msgframe"
 * callback, which has to be registered before the click that raises the box.
 */
#include "ui/COptionDlg.h"

#include "i18n/language.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "state/autostart.h"
#include "state/desktop_shortcut.h"
#include "ui/download_folder.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/COptionUI.h"

#include "scripted_engine.h"
#include "store_ui_fixture.h"

#include <QAccessible>

#include <deque>
#include <filesystem>
#include <optional>

namespace {

using namespace store_ui;
namespace fs = std::filesystem;

// googletest builds a new fixture for each TEST_F, but the cases looped over inside one test share
// it. That is why the loops seed the file and clear folders again: what one case applied would
// otherwise be the starting point of the next.
class SettingsDialogTest : public StoreUiTest {
protected:
    // Writes these six keys and no others. "Language" and "MaxDownloads" are not among them, so
    // tests that depend on those write them in a second step after this call. The file alone is
    // changed here, not global().settings.
    void store(uint32_t close, uint32_t desktop, uint32_t autoRun, const std::string& saveDir,
               uint32_t keepDownloads = 1, uint32_t speedLimit = 0) {
        auto settings = SettingsStore::createOrOpen(global().settingsFile);
        // A fatal assertion returns from the function it stands in, so this helper has to return
        // void, and a failure here ends the helper but not the calling test.
        ASSERT_TRUE(settings);
        settings->writeNumber("Close", close);
        settings->writeNumber("Desktop", desktop);
        settings->writeNumber("AutoRun", autoRun);
        settings->writeText("SaveDir", saveDir);
        settings->writeNumber("KeepDownloads", keepDownloads);
        settings->writeNumber("SpeedLimit", speedLimit);
    }
    // The engine whose speed limit the dialog sets.
    void scriptEngine() {
        // `reset` is a function pointer, checked before it is called; when it is null, dlerror()
        // puts the loader's reason into the failure message.
        ASSERT_NE(engine.reset, nullptr) << dlerror();
        // The reset comes before the binding is installed, so that counts read later, such as the
        // zero speed limit calls after a cancel, do not include calls made by an earlier test.
        engine.reset();
        SetEngineBinding(
            std::make_unique<DownEngine::CDownWrapper>(std::filesystem::path(SCRIPTED_ENGINE_PATH)));
    }
    // Opens the file again at each call, so an expectation sees what was really written and not a
    // value still held in memory.
    std::optional<SettingsStore> stored() { return SettingsStore::openForRead(global().settingsFile); }

    // Opens the dialog over nothing and lets `act` work it; returns its end code.
    UINT run(std::function<void(CWindowWnd*)> act) {
        // Registered before Run, because Run returns only once the dialog has ended. The callback
        // works in between, which is why the tests can let it capture their local variables by
        // reference.
        watch.onWindow("optionframe", std::move(act));
        return COptionDlg::Run(0);
    }

    // A control that is missing or is not an option counts as unticked. An expected true therefore
    // also proves that the control exists, while an expected false does not.
    static bool ticked(CWindowWnd* dialog, const char* name) {
        auto* option = dynamic_cast<COptionUI*>(findControl(dialog, name));
        return option != nullptr && option->IsSelected();
    }
    // The qualified call is needed: inside the class a plain `click` finds this member and hides
    // the function of the same name. The check is not fatal, so the callback goes on to the click
    // that ends the dialog.
    static void click(CWindowWnd* dialog, const char* name) {
        EXPECT_TRUE(testing_support::click(findControl(dialog, name))) << name;
    }
    static void tick(CWindowWnd* dialog, const char* name, bool on) {
        EXPECT_TRUE(testing_support::tick(dynamic_cast<COptionUI*>(findControl(dialog, name)), on)) << name;
    }

    // The folder chooser answers these, in order, and notes where it was asked to open.
    void chooseFolders(std::deque<std::string> answers) {
        // The chooser is kept after this function returns and must be copyable to be stored.
        // Through the shared pointer its copies take answers from one queue, and the lambda can
        // pop from it without being mutable.
        auto queue = std::make_shared<std::deque<std::string>>(std::move(answers));
        COptionDlg::SetFolderChooser([queue, this](const std::string& start) -> std::optional<std::string> {
            chooserStarts.push_back(start);
            // An empty queue stands for a user who cancels the chooser. The start folder is noted
            // before this check, so three answers and four openings give four entries in
            // chooserStarts.
            if (queue->empty()) {
                return std::nullopt;
            }
            // Copied before the pop, since front() returns a reference to the element that
            // pop_front() destroys.
            std::string next = queue->front();
            queue->pop_front();
            return next;
        });
    }

    // Can be called any number of times: create_directories accepts a folder that is already
    // there, so seeding and expectations may both call this and get the same path.
    fs::path games() {
        const fs::path folder = home.path() / "Games";
        fs::create_directories(folder);
        return folder;
    }

    scripted::ScriptedEngine engine;
    std::vector<std::string> chooserStarts;
};

TEST_F(SettingsDialogTest, OpensWithTheStoredSettingsAndTheFreeSpaceOfTheFolder) {
    // A row holds the five stored numbers, then the four ticks and the text they must produce. In
    // the last row the value 2 ticks "NoClose" and "KeepDownloads" but neither "CreateIco" nor
    // "AutoRun".
    const struct {
        uint32_t close, desktop, autoRun, keepDownloads, speedLimit;
        bool noClose, createIco, autoRunTicked, keepTicked;
        const char* limitText;
    } cases[] = {
        {0, 0, 0, 0, 0, false, false, false, false, "0"},
        {1, 1, 1, 1, 2048, true, true, true, true, "2048"},
        // Any other close value minimises too; only exactly 1 ticks the two boxes. Downloads are kept
        // unless the setting is 0.
        {2, 2, 2, 2, 9999999, true, false, false, true, "9999999"},
    };
    for (const auto& c : cases) {
        store(c.close, c.desktop, c.autoRun, games().string(), c.keepDownloads, c.speedLimit);
        std::string saveDir, diskSpace, limit;
        bool noClose = false, toClose = false, createIco = false, autoRun = false, keep = false;
        // The texts and ticks are copied out while the dialog is up; the expectations run after it
        // has ended, when its controls can no longer be asked.
        const UINT code = run([&](CWindowWnd* dialog) {
            saveDir = textOf(findControl(dialog, "SaveDir"));
            diskSpace = textOf(findControl(dialog, "DiskSpace"));
            noClose = ticked(dialog, "NoClose");
            toClose = ticked(dialog, "ToClose");
            createIco = ticked(dialog, "CreateIco");
            autoRun = ticked(dialog, "AutoRun");
            keep = ticked(dialog, "KeepDownloads");
            limit = textOf(findControl(dialog, "SpeedLimit"));
            click(dialog, "Cancal");
        });
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(saveDir, games().string());
        // Free space depends on the machine, so the expected text is worked out at run time from
        // the same folder.
        EXPECT_EQ(diskSpace, "剩余: " + std::to_string(freeGigabytes(games())) + " GB");
        EXPECT_EQ(noClose, c.noClose) << c.close;
        // Two bools that must differ: exactly one of "NoClose" and "ToClose" is ticked. For a
        // close value of 2, "NoClose" is true and "ToClose" has to be false.
        EXPECT_NE(toClose, c.noClose) << c.close;
        EXPECT_EQ(createIco, c.createIco) << c.desktop;
        EXPECT_EQ(autoRun, c.autoRunTicked) << c.autoRun;
        EXPECT_EQ(keep, c.keepTicked) << c.keepDownloads;
        EXPECT_EQ(limit, c.limitText) << c.speedLimit;
    }
}

TEST_F(SettingsDialogTest, ApplyStoresTheChoicesAndTheyHoldAtOnce) {
    scriptEngine();
    // Seeded with the opposite of what is ticked below: Close goes from 0 to 1, Desktop from 1 to
    // 0, AutoRun from 0 to 1, KeepDownloads from 1 to 0 and the limit from 0 to 512. A value that
    // was never written would show up.
    store(0, 1, 0, games().string());
    const UINT code = run([&](CWindowWnd* dialog) {
        tick(dialog, "NoClose", true);
        tick(dialog, "CreateIco", false);
        tick(dialog, "AutoRun", true);
        tick(dialog, "KeepDownloads", false);
        EXPECT_TRUE(testing_support::typeText(findControl(dialog, "SpeedLimit"), "512"));
        click(dialog, "Apply");
    });
    EXPECT_EQ(code, 1u);
    const auto settings = stored();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->readNumber("Close"), 1u);
    EXPECT_EQ(settings->readNumber("Desktop"), 0u);
    EXPECT_EQ(settings->readNumber("AutoRun"), 1u);
    EXPECT_EQ(settings->readText("SaveDir"), games().string());
    EXPECT_EQ(settings->readNumber("KeepDownloads"), 0u);
    EXPECT_EQ(settings->readNumber("SpeedLimit"), 512u);
    // The main window's close button minimises from now on, not only after the next start; the running
    // downloads are held to the limit now.
    EXPECT_EQ(global().settings.close, 1u);
    EXPECT_EQ(global().settings.keepDownloads, 0u);
    EXPECT_EQ(engine.speedLimit(), 512);
}

// A reader hears each setting by what it is: the number fields by the label beside them, which the
// fields themselves do not show.
TEST_F(SettingsDialogTest, ReaderHearsWhatEachSettingIs) {
    // The stored 77 gives the limit field a text of its own, so a reader's name taken from the
    // field's content instead of its label would fail the comparison.
    store(0, 0, 0, games().string(), 1, 77);
    run([&](CWindowWnd* dialog) {
        const struct {
            const char* control;
            QAccessible::Role role;
            const char* name;
        } cases[] = {
            {"SpeedLimit", QAccessible::EditableText, "下载限速（KB/s）"},
            {"MaxDownloads", QAccessible::EditableText, "同时下载任务数"},
            {"ToClose", QAccessible::RadioButton, "退出程序"},
            {"AutoRun", QAccessible::CheckBox, "开机自动启动"},
            {"closebtn", QAccessible::Button, "关闭"},
        };
        for (const auto& c : cases) {
            CControlUI* control = findControl(dialog, c.control);
            QAccessibleInterface* accessible =
                control != nullptr ? QAccessible::queryAccessibleInterface(control->GetWidget()) : nullptr;
            // A missing control and a control without an accessible interface both end here. The
            // failure is added without a return, because a fatal assertion would leave the
            // callback before the click that closes the dialog.
            if (accessible == nullptr) {
                ADD_FAILURE() << c.control << " is not there for readers";
                continue;
            }
            EXPECT_EQ(accessible->role(), c.role) << c.control;
            EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name) << c.control;
        }
        click(dialog, "Cancal");
    });
}

TEST_F(SettingsDialogTest, SpeedLimitFieldTakesWholeKilobytesPerSecond) {
    scriptEngine();
    // Characters other than digits are dropped, so "12x8" gives 128; the field stops at seven
    // digits, so "123456789" gives 1234567; an empty field is stored as 0.
    const struct {
        const char* typed;
        uint32_t limit;
    } cases[] = {
        {"", 0}, {"0", 0}, {"1024", 1024}, {"12x8", 128}, {"9999999", 9999999}, {"123456789", 1234567},
    };
    for (const auto& c : cases) {
        // No case expects 77, so a limit left over from the seed cannot pass for a stored one, not
        // even where 0 is expected.
        store(0, 0, 0, games().string(), 1, 77);
        run([&](CWindowWnd* dialog) {
            EXPECT_TRUE(testing_support::typeText(findControl(dialog, "SpeedLimit"), c.typed));
            click(dialog, "Apply");
        });
        EXPECT_EQ(stored()->readNumber("SpeedLimit"), c.limit) << c.typed;
        EXPECT_EQ(engine.speedLimit(), static_cast<int>(c.limit)) << c.typed;
    }
}

// A number out of range is refused with a word over the dialog, which stays open for another; cancelled
// then, the count stays what it was.
TEST_F(SettingsDialogTest, DownloadsAtOnceFieldTakesOneToSixteenAndRefusesAnythingElse) {
    const struct {
        const char* typed;
        uint32_t count;
        bool refused;
    } cases[] = {
        {"1", 1, false}, {"16", 16, false}, {"1x2", 12, false}, {"", 5, true},
        {"0", 5, true},  {"17", 5, true},   {"99", 5, true},
    };
    for (const auto& c : cases) {
        store(0, 0, 0, games().string());
        // Set back to 5 for each case, since an accepted case leaves its own number behind: after
        // "1x2" the file holds 12, and the refused empty field that follows must find 5 again.
        SettingsStore::createOrOpen(global().settingsFile)->writeNumber("MaxDownloads", 5);
        std::string shown;
        std::vector<std::string> told;
        const UINT code = run([&](CWindowWnd* dialog) {
            shown = textOf(findControl(dialog, "MaxDownloads"));
            if (c.refused) {
                watch.onWindow("msgframe", [&](CWindowWnd* message) {
                    told.push_back(textOf(findControl(message, "Output")));
                    EXPECT_EQ(message->GetOwner(), dialog->GetHWND());
                    testing_support::click(findControl(message, "confirm_btn"));
                });
            }
            EXPECT_TRUE(testing_support::typeText(findControl(dialog, "MaxDownloads"), c.typed));
            click(dialog, "Apply");
            // An accepted number has ended the dialog with the click on "Apply", so only the
            // refused cases touch it again. They wait for the message to be answered first, then
            // cancel, which gives the end code 0.
            if (c.refused) {
                ASSERT_TRUE(waitUntil([&] { return !told.empty(); }));
                EXPECT_TRUE(dialog->IsWindow()) << "the dialog stays for another number";
                click(dialog, "Cancal");
            }
        });
        EXPECT_EQ(code, c.refused ? 0u : 1u) << c.typed;
        // Comparing whole lists checks the number of messages as well as the text: one for a
        // refused number, none for an accepted one.
        EXPECT_EQ(told,
                  c.refused ? std::vector<std::string>{kMaxDownloadsRangeText} : std::vector<std::string>{})
            << c.typed;
        EXPECT_EQ(shown, "5") << c.typed;
        EXPECT_EQ(stored()->readNumber("MaxDownloads"), c.count) << c.typed;
        // The download list reads it for each task it starts: no restart needed.
        EXPECT_EQ(global().settings.maxDownloads, c.count) << c.typed;
    }
}

TEST_F(SettingsDialogTest, CloseAndCancelStoreNothing) {
    scriptEngine();
    for (const char* way : {"closebtn", "Cancal"}) {
        store(0, 0, 0, games().string());
        const UINT code = run([&](CWindowWnd* dialog) {
            tick(dialog, "NoClose", true);
            tick(dialog, "AutoRun", true);
            tick(dialog, "KeepDownloads", false);
            EXPECT_TRUE(testing_support::typeText(findControl(dialog, "SpeedLimit"), "64"));
            click(dialog, way);
        });
        EXPECT_EQ(code, 0u) << way;
        EXPECT_EQ(stored()->readNumber("Close"), 0u) << way;
        EXPECT_EQ(stored()->readNumber("AutoRun"), 0u) << way;
        EXPECT_EQ(stored()->readNumber("KeepDownloads"), 1u) << way;
        EXPECT_EQ(stored()->readNumber("SpeedLimit"), 0u) << way;
        EXPECT_EQ(global().settings.close, 0u) << way;
        // Counts calls instead of reading the limit, because a limit of 0 would look the same
        // whether the engine was told 0 or nothing at all. The count runs on over both ways of
        // closing.
        EXPECT_EQ(engine.calls(scripted::kSpeedLimit), 0) << way;
    }
}

// The language the settings hold is the option ticked; one the program does not know follows the system.
TEST_F(SettingsDialogTest, OpensWithTheStoredLanguageTicked) {
    const struct {
        const char* stored;
        const char* ticked;
    } cases[] = {
        {"system", "LanguageSystem"}, {"zh", "LanguageChinese"}, {"en", "LanguageEnglish"},
        {"fr", "LanguageSystem"},     {"", "LanguageSystem"},
    };
    for (const auto& c : cases) {
        store(0, 0, 0, games().string());
        SettingsStore::createOrOpen(global().settingsFile)->writeText("Language", c.stored);
        std::vector<std::string> tickedOnes;
        run([&](CWindowWnd* dialog) {
            // Collects the names of all ticked options instead of stopping at the first, so two
            // languages ticked together fail as surely as the wrong one.
            for (const char* name : {"LanguageSystem", "LanguageChinese", "LanguageEnglish"}) {
                if (ticked(dialog, name)) {
                    tickedOnes.push_back(name);
                }
            }
            click(dialog, "Cancal");
        });
        EXPECT_EQ(tickedOnes, std::vector<std::string>{c.ticked}) << c.stored;
    }
}

// Apply stores the language and every window speaks it at once; Cancel leaves the language as it was.
TEST_F(SettingsDialogTest, ApplyStoresTheLanguageAndPutsItInForce) {
    store(0, 0, 0, games().string());
    // The cancelled round has to come first: the file has no "Language" key yet, and its absence
    // afterwards shows that nothing was written. After the first applied case the key exists for
    // good.
    EXPECT_EQ(run([&](CWindowWnd* dialog) {
                  tick(dialog, "LanguageEnglish", true);
                  click(dialog, "Cancal");
              }),
              0u);
    EXPECT_EQ(currentUiLanguage(), UiLanguage::Chinese);
    EXPECT_FALSE(stored()->readText("Language"));

    // Starts with English because Chinese is in force at this point, so the first two cases each
    // switch the language. What "system" means depends on the machine, so that row asks
    // resolveLanguage.
    const struct {
        const char* option;
        const char* key;
        UiLanguage inForce;
    } cases[] = {
        {"LanguageEnglish", "en", UiLanguage::English},
        {"LanguageChinese", "zh", UiLanguage::Chinese},
        {"LanguageSystem", "system", resolveLanguage(LanguageChoice::FollowSystem, QLocale::system())},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run([&](CWindowWnd* dialog) {
                      tick(dialog, c.option, true);
                      click(dialog, "Apply");
                  }),
                  1u);
        EXPECT_EQ(stored()->readText("Language"), c.key) << c.option;
        EXPECT_EQ(currentUiLanguage(), c.inForce) << c.option;
    }
}

// The launcher goes to the desktop folder the session names; when there is none to go to, the dialog
// says so over itself, and the choice is kept all the same.
TEST_F(SettingsDialogTest, ApplyWithTheShortcutTickedPutsTheLauncherOnTheDesktopOrSaysWhyNot) {
    // A `told` text ending in a line break is only the first part of the message; the desktop path
    // is appended to it below. A desktop set to $HOME itself counts as none, and its message names
    // no path.
    const struct {
        const char* what;
        const char* dirs;  // user-dirs.dirs
        bool makeFolder;
        const char* told;  // what the dialog says; "" for nothing
    } cases[] = {
        {"the desktop there", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n", true, ""},
        {"the desktop missing", "XDG_DESKTOP_DIR=\"$HOME/桌面\"\n", false,
         "找不到桌面文件夹，无法创建桌面快捷方式。\n"},
        {"the desktop turned off", "XDG_DESKTOP_DIR=\"$HOME\"\n", false,
         "找不到桌面文件夹，无法创建桌面快捷方式。"},
    };
    testing_support::writeFile(installDir() / "Tavrinel2", "#!/bin/sh\n", true);
    const fs::path desktop = home.path() / "桌面";
    for (const auto& c : cases) {
        store(0, 0, 0, games().string());
        testing_support::writeFile(home.configHome() / "user-dirs.dirs", c.dirs);
        // The first case leaves the folder with a launcher in it. Without this the later cases
        // would find both and could not show a missing desktop.
        fs::remove_all(desktop);
        if (c.makeFolder) {
            fs::create_directories(desktop);
        }
        std::vector<std::string> told;
        const UINT code = run([&](CWindowWnd* dialog) {
            if (*c.told != '\0') {
                watch.onWindow("msgframe", [&](CWindowWnd* message) {
                    told.push_back(textOf(findControl(message, "Output")));
                    EXPECT_EQ(message->GetOwner(), dialog->GetHWND());
                    testing_support::click(findControl(message, "confirm_btn"));
                });
            }
            tick(dialog, "CreateIco", true);
            click(dialog, "Apply");
        });
        // Unlike a refused download count, a launcher that cannot be made does not keep the dialog
        // open: it still ends with 1 and Desktop is stored as 1.
        EXPECT_EQ(code, 1u) << c.what;
        EXPECT_EQ(fs::exists(desktop / "Tavrinel2.desktop"), c.makeFolder) << c.what;
        std::vector<std::string> expected;
        if (*c.told != '\0') {
            const std::string text = c.told;
            expected.push_back(text.ends_with('\n') ? text + desktop.string() : text);
        }
        EXPECT_EQ(told, expected) << c.what;
        EXPECT_EQ(stored()->readNumber("Desktop"), 1u) << c.what;
        EXPECT_TRUE(watch.idle()) << c.what;
    }
}

TEST_F(SettingsDialogTest, AutoRunWritesOrRemovesTheSessionsAutostartEntryOnApply) {
    const fs::path entry = autostartDir() / "Tavrinel2.desktop";
    const std::string launcher = desktopEntryText(installDir() / "Tavrinel2", installDir());
    // `stored` is the opposite of `tickIt` in each row, so applying always means a change, and a
    // cancelled row shows that the tick alone neither writes nor removes the entry.
    const struct {
        const char* what;
        uint32_t stored;
        bool tickIt;
        const char* button;
        bool entryBefore;
        bool folderIsAFile;
        bool entryAfter;
        bool told;
    } cases[] = {
        {"ticked and applied", 0, true, "Apply", false, false, true, false},
        {"unticked and applied", 1, false, "Apply", true, false, false, false},
        {"ticked but cancelled", 0, true, "Cancal", false, false, false, false},
        {"unticked but cancelled", 1, false, "Cancal", true, false, true, false},
        {"ticked, the folder cannot be made", 0, true, "Apply", false, true, false, true},
    };
    testing_support::writeFile(installDir() / "Tavrinel2", "#!/bin/sh\n", true);
    for (const auto& c : cases) {
        store(0, 0, c.stored, games().string());
        // Removes either what an earlier case left, the folder with its entry, or a plain file
        // standing in its place.
        fs::remove_all(autostartDir());
        if (c.folderIsAFile) {
            // A plain file where the folder belongs makes creating the folder fail, which brings
            // up the autostart message.
            testing_support::writeFile(autostartDir(), "not a folder");
        }
        if (c.entryBefore) {
            testing_support::writeFile(entry, launcher);
        }
        std::vector<std::string> told;
        const UINT code = run([&](CWindowWnd* dialog) {
            if (c.told) {
                watch.onWindow("msgframe", [&](CWindowWnd* message) {
                    told.push_back(textOf(findControl(message, "Output")));
                    EXPECT_EQ(message->GetOwner(), dialog->GetHWND());
                    testing_support::click(findControl(message, "confirm_btn"));
                });
            }
            tick(dialog, "AutoRun", c.tickIt);
            click(dialog, c.button);
        });
        EXPECT_EQ(code, std::string(c.button) == "Apply" ? 1u : 0u) << c.what;
        // In the last case the parent of `entry` is a plain file. The file system library reports
        // such a path as not found, so this gives false and does not throw.
        EXPECT_EQ(fs::is_regular_file(entry), c.entryAfter) << c.what;
        if (c.entryAfter) {
            EXPECT_EQ(testing_support::readFile(entry), launcher) << c.what;
        }
        EXPECT_EQ(told, c.told ? std::vector<std::string>{AutostartFailedText()} : std::vector<std::string>{})
            << c.what;
        EXPECT_TRUE(watch.idle()) << c.what;
    }
}

TEST_F(SettingsDialogTest, ChosenFolderMustExistAndIsStoredOnApply) {
    store(0, 0, 0, games().string());
    const fs::path chosen = home.path() / "Downloads" / "游戏";
    fs::create_directories(chosen);
    testing_support::writeFile(home.path() / "a-file", "x");
    // Three answers for four openings: a path that does not exist, a file that is not a folder,
    // and the good folder; the fourth opening finds the queue empty and counts as cancelled.
    chooseFolders({(home.path() / "not-there").string(), (home.path() / "a-file").string(), chosen.string()});

    std::vector<std::string> messages;
    std::string afterRefusals, afterChoice, space;
    const UINT code = run([&](CWindowWnd* dialog) {
        for (int refusal = 0; refusal < 2; ++refusal) {
            watch.onWindow("msgframe", [&](CWindowWnd* message) {
                messages.push_back(textOf(findControl(message, "Output")));
                EXPECT_EQ(message->GetOwner(), dialog->GetHWND());
                testing_support::click(findControl(message, "confirm_btn"));
            });
            click(dialog, "ChoiceDir");
        }
        // Read after both refusals and before the third opening, to show that a refused path never
        // replaced the folder on display.
        afterRefusals = textOf(findControl(dialog, "SaveDir"));
        click(dialog, "ChoiceDir");
        afterChoice = textOf(findControl(dialog, "SaveDir"));
        space = textOf(findControl(dialog, "DiskSpace"));
        click(dialog, "ChoiceDir");  // the chooser is cancelled: nothing changes
        click(dialog, "Apply");
    });
    EXPECT_EQ(code, 1u);
    // The extra parentheses keep the macro from taking the comma inside the braces as the start of
    // another argument.
    EXPECT_EQ(messages, (std::vector<std::string>{kFolderMissingText, kFolderMissingText}));
    EXPECT_EQ(afterRefusals, games().string());
    EXPECT_EQ(afterChoice, chosen.string());
    EXPECT_EQ(space, "剩余: " + std::to_string(freeGigabytes(chosen)) + " GB");
    EXPECT_EQ(stored()->readText("SaveDir"), chosen.string());
    // It opens where downloads go at that moment.
    EXPECT_EQ(chooserStarts, (std::vector<std::string>{games().string(), games().string(), games().string(),
                                                       chosen.string()}));
}

TEST_F(SettingsDialogTest, OpenSpaceOpensTheFolderShown) {
    store(0, 0, 0, games().string());
    run([&](CWindowWnd* dialog) {
        // Opening the folder leaves the dialog up, so it still has to be cancelled. The list
        // compared below holds one entry, which also rules out a second opening.
        click(dialog, "OpenSpace");
        click(dialog, "Cancal");
    });
    EXPECT_EQ(opened, std::vector<std::string>{games().string()});
}

}  // namespace
