/*
 * Drives the settings dialog against a real settings file in the test home. A test writes the
 * starting values to the file, runs the dialog with a handler that ticks and clicks its controls,
 * then reads the file again to see what was stored. The dialog is modal, so texts and ticks are
 * copied out inside the handler, while its controls still exist.
 */
#include "ui/COptionDlg.h"

#include "platform/folders.h"
#include "platform/settings_store.h"
#include "ui/download_folder.h"
#include "ui/toolkit/COptionUI.h"

#include "store_ui_fixture.h"

#include <deque>
#include <filesystem>
#include <optional>

namespace {

using namespace store_ui;
namespace fs = std::filesystem;

// Helpers to seed the file, work the dialog and read the result. Apply ends the dialog with code
// 1, cancel and the close button with 0.
class SettingsDialogTest : public StoreUiTest {
protected:
    // Writes to the file alone and leaves global().settings as it was, so what the dialog shows
    // must have come from the file.
    void store(uint32_t close, uint32_t desktop, uint32_t autoRun, const std::string& saveDir) {
        auto settings = SettingsStore::createOrOpen(global().settingsFile);
        ASSERT_TRUE(settings);
        settings->writeNumber("Close", close);
        settings->writeNumber("Desktop", desktop);
        settings->writeNumber("AutoRun", autoRun);
        settings->writeText("SaveDir", saveDir);
    }
    // Opens the file anew for each call, so a check sees what was really written; the result is
    // empty if the file can't be opened.
    std::optional<SettingsStore> stored() { return SettingsStore::openForRead(global().settingsFile); }

    // Opens the dialog over nothing and lets `act` work it; returns its end code.
    UINT run(std::function<void(CWindowWnd*)> act) {
        // The handler has to be in place before Run, which returns only when the dialog has ended.
        watch.onWindow("optionframe", std::move(act));
        return COptionDlg::Run(0);
    }

    // A missing control, or one that is not an option, reads as unticked.
    static bool ticked(CWindowWnd* dialog, const char* name) {
        auto* option = dynamic_cast<COptionUI*>(findControl(dialog, name));
        return option != nullptr && option->IsSelected();
    }
    static void click(CWindowWnd* dialog, const char* name) {
        EXPECT_TRUE(testing_support::click(findControl(dialog, name))) << name;
    }
    static void tick(CWindowWnd* dialog, const char* name, bool on) {
        EXPECT_TRUE(testing_support::tick(dynamic_cast<COptionUI*>(findControl(dialog, name)), on)) << name;
    }

    // The folder chooser answers these, in order.
    void chooseFolders(std::deque<std::string> answers) {
        // The chooser outlives this call and may be copied, so the answers sit in a shared queue
        // that all copies draw from. Once it is empty, the chooser answers as if the user had
        // cancelled.
        auto queue = std::make_shared<std::deque<std::string>>(std::move(answers));
        COptionDlg::SetFolderChooser([queue]() -> std::optional<std::string> {
            if (queue->empty()) {
                return std::nullopt;
            }
            std::string next = queue->front();
            queue->pop_front();
            return next;
        });
    }

    fs::path games() {
        const fs::path folder = home.path() / "Games";
        fs::create_directories(folder);
        return folder;
    }
};

TEST_F(SettingsDialogTest, OpensWithTheStoredSettingsAndTheFreeSpaceOfTheFolder) {
    const struct {
        uint32_t close, desktop, autoRun;
        bool noClose, createIco, autoRunTicked;
    } cases[] = {
        {0, 0, 0, false, false, false},
        {1, 1, 1, true, true, true},
        // Any other close value minimises too; only exactly 1 ticks the two boxes.
        {2, 2, 2, true, false, false},
    };
    for (const auto& c : cases) {
        store(c.close, c.desktop, c.autoRun, games().string());
        std::string saveDir, diskSpace;
        bool noClose = false, toClose = false, createIco = false, autoRun = false;
        const UINT code = run([&](CWindowWnd* dialog) {
            // Read before the cancel click, which ends the dialog and its controls with it.
            saveDir = textOf(findControl(dialog, "SaveDir"));
            diskSpace = textOf(findControl(dialog, "DiskSpace"));
            noClose = ticked(dialog, "NoClose");
            toClose = ticked(dialog, "ToClose");
            createIco = ticked(dialog, "CreateIco");
            autoRun = ticked(dialog, "AutoRun");
            click(dialog, "Cancal");
        });
        EXPECT_EQ(code, 0u);
        EXPECT_EQ(saveDir, games().string());
        EXPECT_EQ(diskSpace, "剩余: " + std::to_string(freeGigabytes(games())) + " GB");
        EXPECT_EQ(noClose, c.noClose) << c.close;
        // ToClose and NoClose are the two sides of one choice, so exactly one of them is ticked.
        EXPECT_NE(toClose, c.noClose) << c.close;
        EXPECT_EQ(createIco, c.createIco) << c.desktop;
        EXPECT_EQ(autoRun, c.autoRunTicked) << c.autoRun;
    }
}

TEST_F(SettingsDialogTest, ApplyStoresTheChoicesAndTheyHoldAtOnce) {
    // Each value starts opposite to the choice made below (Close 0 to 1, Desktop 1 to 0, AutoRun 0
    // to 1), so a value that was not written shows up as a failure.
    store(0, 1, 0, games().string());
    const UINT code = run([&](CWindowWnd* dialog) {
        tick(dialog, "NoClose", true);
        tick(dialog, "CreateIco", false);
        tick(dialog, "AutoRun", true);
        click(dialog, "Apply");
    });
    EXPECT_EQ(code, 1u);
    const auto settings = stored();
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->readNumber("Close"), 1u);
    EXPECT_EQ(settings->readNumber("Desktop"), 0u);
    EXPECT_EQ(settings->readNumber("AutoRun"), 1u);
    EXPECT_EQ(settings->readText("SaveDir"), games().string());
    // The main window's close button minimises from now on, not only after the next start.
    EXPECT_EQ(global().settings.close, 1u);
}

TEST_F(SettingsDialogTest, CloseAndCancelStoreNothing) {
    for (const char* way : {"closebtn", "Cancal"}) {
        // Seeded again for each way out, so the second pass does not depend on the first.
        store(0, 0, 0, games().string());
        const UINT code = run([&](CWindowWnd* dialog) {
            tick(dialog, "NoClose", true);
            tick(dialog, "AutoRun", true);
            click(dialog, way);
        });
        EXPECT_EQ(code, 0u) << way;
        EXPECT_EQ(stored()->readNumber("Close"), 0u) << way;
        EXPECT_EQ(stored()->readNumber("AutoRun"), 0u) << way;
        EXPECT_EQ(global().settings.close, 0u) << way;
    }
}

TEST_F(SettingsDialogTest, ApplyWithTheShortcutTickedPutsTheLauncherOnTheDesktop) {
    store(0, 0, 0, games().string());
    // The launcher and the desktop folder both exist before Apply, so the test does not rely on
    // the dialog creating either.
    testing_support::writeFile(installDir() / "Tavrinel2", "#!/bin/sh\n", true);
    fs::create_directories(desktopDir());
    run([&](CWindowWnd* dialog) {
        tick(dialog, "CreateIco", true);
        click(dialog, "Apply");
    });
    EXPECT_TRUE(fs::exists(desktopDir() / "Tavrinel2.desktop"));
    EXPECT_EQ(stored()->readNumber("Desktop"), 1u);
}

TEST_F(SettingsDialogTest, ChosenFolderMustExistAndIsStoredOnApply) {
    store(0, 0, 0, games().string());
    const fs::path chosen = home.path() / "Downloads" / "游戏";
    fs::create_directories(chosen);
    testing_support::writeFile(home.path() / "a-file", "x");
    // A missing path and a plain file are to be refused, the third answer accepted. The fourth
    // click on ChoiceDir finds the queue empty and gets a cancel.
    chooseFolders({(home.path() / "not-there").string(), (home.path() / "a-file").string(), chosen.string()});

    std::vector<std::string> messages;
    std::string afterRefusals, afterChoice, space;
    const UINT code = run([&](CWindowWnd* dialog) {
        for (int refusal = 0; refusal < 2; ++refusal) {
            // Registered anew for each refusal and before the click, because the message opens
            // while the click is being handled.
            watch.onWindow("msgframe", [&](CWindowWnd* message) {
                messages.push_back(textOf(findControl(message, "Output")));
                EXPECT_EQ(message->GetOwner(), dialog->GetHWND());
                testing_support::click(findControl(message, "confirm_btn"));
            });
            click(dialog, "ChoiceDir");
        }
        // Two refusals must leave the shown folder as it was, not blank it or keep the refused
        // path.
        afterRefusals = textOf(findControl(dialog, "SaveDir"));
        click(dialog, "ChoiceDir");
        afterChoice = textOf(findControl(dialog, "SaveDir"));
        space = textOf(findControl(dialog, "DiskSpace"));
        click(dialog, "ChoiceDir");  // the chooser is cancelled: nothing changes
        click(dialog, "Apply");
    });
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(messages, (std::vector<std::string>{kFolderMissingText, kFolderMissingText}));
    EXPECT_EQ(afterRefusals, games().string());
    EXPECT_EQ(afterChoice, chosen.string());
    EXPECT_EQ(space, "剩余: " + std::to_string(freeGigabytes(chosen)) + " GB");
    // The accepted folder survives the cancelled chooser and is what Apply writes.
    EXPECT_EQ(stored()->readText("SaveDir"), chosen.string());
}

TEST_F(SettingsDialogTest, OpenSpaceOpensTheFolderShown) {
    store(0, 0, 0, games().string());
    run([&](CWindowWnd* dialog) {
        click(dialog, "OpenSpace");
        click(dialog, "Cancal");
    });
    // Exactly one entry: the folder is opened once, and cancelling afterwards opens nothing more.
    EXPECT_EQ(opened, std::vector<std::string>{games().string()});
}

}  // namespace
