#include "app/client_session.h"

#include "i18n/language.h"

#include "platform/folders.h"
#include "platform/settings_store.h"
#include "service/transport.h"
#include "state/autostart.h"
#include "state/desktop_shortcut.h"
#include "state/single_instance.h"
#include "ui/CMessage.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/toolkit/ui_text.h"

#include "ui/store_ui_fixture.h"

#include <QWidget>

#include <fstream>
#include <set>
#include <string>

namespace {

using namespace store_ui;
using testing_support::FakeSteadyClock;

class ClientSessionTest : public StoreUiTest {
protected:
    // Notes the name of every window that shows up while the session runs.
    void noteWindows() {
        // The timer ticks only while an event loop runs, which the session provides. Each tick
        // adds the windows open at that moment; the set absorbs the repeats.
        QObject::connect(&noter_, &QTimer::timeout, [this] {
            for (CWindowWnd* window : CWindowWnd::AllWindows()) {
                seen.insert(window->GetWindowName());
            }
        });
        noter_.start(5);
    }

    std::set<std::string> seen;

private:
    // Declared after seen and so destroyed before it: no tick can reach a set that is already
    // gone.
    QTimer noter_;
};

TEST_F(ClientSessionTest, RefusedCatalogueEndsWithFourAndNoMainWindow) {
    server.reply("/game/v2", jsonReply(R"({"code":403,"message":"本机已被停用","data":{}})"));
    FakeSteadyClock clock;
    noteWindows();
    std::string told;
    // Nobody answers the store's text: it says no by itself after 30 seconds.
    watch.onWindow("msgframe", [&](CWindowWnd* message) {
        told = textOf(findControl(message, "Output"));
        // 31 seconds on the fake clock pass the 30-second limit at once, without the test waiting
        // for it.
        clock.advance(31s);
    });
    EXPECT_EQ(RunStoreClient(), 4);
    EXPECT_EQ(told, "本机已被停用");
    EXPECT_TRUE(seen.count("loading"));
    EXPECT_FALSE(seen.count("Tavrinel2.0"));
    EXPECT_EQ(MainWindowHandle(), 0u);
}

TEST_F(ClientSessionTest, LoadedCatalogueSetsTheOptionsAndTheFirstRunSettingsThenRunsTheMainWindow) {
    server.reply("/game/v2", jsonReply(catalogueReply({{1, "甲"}, {2, "乙"}},
                                                      R"("payment":5,"alipay":1,"wxpay":0,"noclose":1,)"
                                                      R"("desktop":1,"autorun":0,"pack":1,"price":66.6)")));
    // Stays empty if the main window never comes up, which the check below tells apart from a list
    // with 0 tiles.
    std::string tileCount;
    watch.onWindow("optionframe",
                   [&](CWindowWnd* settings) { testing_support::click(findControl(settings, "Cancal")); });
    watch.onWindow("Tavrinel2.0", [&](CWindowWnd* main) {
        tileCount = std::to_string(dynamic_cast<CContainerUI*>(findControl(main, "GameList"))->GetCount());
        // Posted, so this handler returns before the quit is handled and the question is put.
        main->PostMessage(frame_msg::kQuit);
    });
    watch.onWindow("msgframe", [](CWindowWnd* question) {
        testing_support::click(findControl(question, "confirm_btn"));
    });
    EXPECT_EQ(RunStoreClient(), 0);
    EXPECT_TRUE(watch.idle());
    EXPECT_EQ(tileCount, "2");
    EXPECT_EQ(global().payMethod, 1);
    EXPECT_EQ(global().pack, 1);
    // 66.6 has no exact binary form, so the comparison allows for float rounding.
    EXPECT_FLOAT_EQ(global().price, 66.6f);
    EXPECT_EQ(global().firstRun, 1u);
    // Read back from the file, not from memory: Close and Desktop must hold the 1 that the reply
    // gave for noclose and desktop.
    const auto stored = SettingsStore::openForRead(global().settingsFile);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->readNumber("Close"), 1u);
    EXPECT_EQ(stored->readNumber("Desktop"), 1u);
    EXPECT_EQ(MainWindowHandle(), 0u);
}

// The language the settings ask for is the windows' from the first on: the loading window's, the main
// window's and its question at the end.
TEST_F(ClientSessionTest, TheWindowsSpeakTheStoredLanguageFromTheFirstOn) {
    const struct {
        const char* stored;
        const char* loading;
        const char* games;
        std::string question;
    } cases[] = {
        {"en", "Loading", "Games", "Quit the program?"},
        {"zh", "正在加载", "游戏中心", kQuitQuestion},
    };
    for (const auto& c : cases) {
        resumeStoreTransfers();
        server.reply("/game/v2", jsonReply(catalogueReply({{1, "甲"}})));
        testing_support::writeFile(global().settingsFile,
                                   std::string(R"({"Language": ")") + c.stored + "\"}");
        std::string loading, games, question;
        QTimer loadingWatch;
        QObject::connect(&loadingWatch, &QTimer::timeout, [&] {
            for (CWindowWnd* window : CWindowWnd::AllWindows()) {
                if (window->GetWindowName() == "loading" && window->GetWidget() != nullptr) {
                    loading = window->GetWidget()->windowTitle().toStdString();
                }
            }
        });
        loadingWatch.start(5);
        watch.onWindow("Tavrinel2.0", [&](CWindowWnd* main) {
            games = textOf(findControl(main, "NavGames"));
            main->PostMessage(frame_msg::kQuit);
        });
        watch.onWindow("msgframe", [&](CWindowWnd* message) {
            question = textOf(findControl(message, "Output"));
            testing_support::click(findControl(message, "confirm_btn"));
        });
        EXPECT_EQ(RunStoreClient(), 0) << c.stored;
        EXPECT_EQ(loading, c.loading) << c.stored;
        EXPECT_EQ(games, c.games) << c.stored;
        EXPECT_EQ(question, c.question) << c.stored;
        InstallUiLanguage(UiLanguage::Chinese);
    }
}

TEST_F(ClientSessionTest, SettingsThatCannotBeStoredAreToldOnceAndTheClientStillRuns) {
    // A main window of an earlier test, on its way out, stopped the store's requests.
    resumeStoreTransfers();
    server.reply("/game/v2", jsonReply(catalogueReply({{1, "甲"}}, R"("noclose":1,"pack":1,"price":99.5)")));
    std::filesystem::remove_all(home.configHome());
    testing_support::writeFile(home.configHome(), "a file where the settings folder should be");
    // The messages come in this order: the settings' one before the main window, the question before
    // quitting at the end.
    std::vector<std::string> told;
    const auto answer = [&](CWindowWnd* message) {
        told.push_back(textOf(findControl(message, "Output")));
        testing_support::click(findControl(message, "confirm_btn"));
    };
    bool mainWindowRan = false;
    watch.onWindow("msgframe", answer);
    // A first run opens the settings dialog, which reads the settings again.
    watch.onWindow("optionframe",
                   [&](CWindowWnd* settings) { testing_support::click(findControl(settings, "Cancal")); });
    watch.onWindow("Tavrinel2.0", [&](CWindowWnd* main) {
        mainWindowRan = true;
        main->PostMessage(frame_msg::kQuit);
    });
    watch.onWindow("msgframe", answer);
    EXPECT_EQ(RunStoreClient(), 0);
    EXPECT_TRUE(mainWindowRan);
    const std::string saveDir = (home.path() / "Tavrinel").string();
    EXPECT_EQ(global().settings.saveDir, saveDir);
    // In the language the client speaks, which follows the system here.
    const auto said = [](const char* text) { return UiText(kMessageContext, text); };
    const std::string settingsText = said(kSettingsUnwritableText) +
                                     (home.configHome() / "Tavrinel2").string() +
                                     said(kSettingsDownloadFolderText) + saveDir;
    EXPECT_EQ(told, (std::vector<std::string>{settingsText, said(kQuitQuestion)}));
}

// The session's autostart entry is put in line with the stored setting at every start, before the main
// window; one that cannot be written is told.
TEST_F(ClientSessionTest, StartPutsTheAutostartEntryInLineWithTheSetting) {
    namespace fs = std::filesystem;
    server.reply("/game/v2", jsonReply(catalogueReply({{1, "甲"}})));
    testing_support::writeFile(installDir() / "Tavrinel2", "#!/bin/sh\n", true);
    const fs::path entry = autostartDir() / "Tavrinel2.desktop";
    // Serves both as the entry expected after a start with the setting on and as the leftover that
    // the "off" case must remove.
    const std::string launcher = desktopEntryText(installDir() / "Tavrinel2", installDir());
    // Must outlive the table, as launcher must: the cases keep only pointers into these strings.
    const std::string moved = desktopEntryText("/opt/old/Tavrinel2", "/opt/old");
    const struct {
        const char* what;
        uint32_t autoRun;
        const char* before;  // the entry's text; null for none, "" for a file in the folder's place
        bool entryAfter;
        bool told;
    } cases[] = {
        {"on, none yet", 1, nullptr, true, false},
        {"on, left by an installation that moved", 1, moved.c_str(), true, false},
        {"off, left from an earlier choice", 0, launcher.c_str(), false, false},
        {"on, the folder cannot be made", 1, "", false, true},
    };
    for (const auto& c : cases) {
        auto settings = SettingsStore::createOrOpen(global().settingsFile);
        ASSERT_TRUE(settings);
        settings->writeNumber("AutoRun", c.autoRun);
        settings->writeText("SaveDir", home.path().string());
        // Clears what the case before left, be it an entry or a plain file in the folder's place,
        // so each case starts from its own state.
        fs::remove_all(autostartDir());
        if (c.before != nullptr && *c.before == '\0') {
            testing_support::writeFile(autostartDir(), "not a folder");
        } else if (c.before != nullptr) {
            testing_support::writeFile(entry, c.before);
        }
        std::vector<std::string> told;
        if (c.told) {
            answerMessages(told);
        }
        watch.onWindow("Tavrinel2.0", [](CWindowWnd* main) { main->PostMessage(frame_msg::kQuit); });
        // Confirms the quit question without noting its text, so told can hold the autostart
        // message alone.
        watch.clickIn("msgframe", "confirm_btn");
        EXPECT_EQ(RunStoreClient(), 0) << c.what;
        EXPECT_TRUE(watch.idle()) << c.what;
        // In the last case the parent is a plain file; that counts as "not found" here, giving
        // false and not an exception.
        EXPECT_EQ(fs::is_regular_file(entry), c.entryAfter) << c.what;
        if (c.entryAfter) {
            EXPECT_EQ(testing_support::readFile(entry), launcher) << c.what;
        }
        EXPECT_EQ(told, c.told ? std::vector<std::string>{AutostartFailedText()} : std::vector<std::string>{})
            << c.what;
    }
}

// Counts only lines that are exactly "front". A file that does not exist yet gives 0, since the
// first read fails.
int linesIn(const std::filesystem::path& file) {
    std::ifstream in(file);
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        lines += line == "front" ? 1 : 0;
    }
    return lines;
}

// A later start asks the running client to come to the front: a main window that was minimised and
// left for another window is restored and activated. A request that came while the catalogue was
// loading is answered once the main window exists.
TEST_F(ClientSessionTest, ALaterStartBringsTheMainWindowToTheFront) {
    server.reply("/game/v2", jsonReply(catalogueReply({{1, "甲"}})));
    const testing_support::TempDir runtime;
    // The test itself takes the instance lock here, as the running client would, and lends it to
    // the session below.
    InstanceCheck instance = checkInstance(runtime.path(), true);
    ASSERT_TRUE(instance.lock);
    const std::filesystem::path front = home.path() / "front.txt";
    const testing_support::ScopedEnv report("TAVRINEL_FRONT_REPORT", front.string());
    // Acts as a later start before the session begins, so its request is already waiting when the
    // catalogue loads.
    ASSERT_TRUE(checkInstance(runtime.path(), false).clientRuns);

    int answeredWhileLoading = 0;
    bool broughtBack = false;
    watch.clickIn("optionframe", "Cancal");
    watch.onWindow("Tavrinel2.0", [&](CWindowWnd* main) {
        answeredWhileLoading = linesIn(front);
        QWidget* widget = main->GetWidget();
        widget->showMinimized();
        // Lives until the handler ends, so the main window cannot become active merely because
        // this one went away.
        QWidget other;
        other.show();
        other.activateWindow();
        // Without this wait the main window might still be the active one, and the check after the
        // request would prove little.
        EXPECT_TRUE(waitUntil([&] { return other.isActiveWindow(); }));

        EXPECT_TRUE(checkInstance(runtime.path(), false).clientRuns);
        broughtBack = waitUntil([&] { return !widget->isMinimized() && widget->isActiveWindow(); });
        main->PostMessage(frame_msg::kQuit);
    });
    watch.clickIn("msgframe", "confirm_btn");
    EXPECT_EQ(RunStoreClient(&*instance.lock), 0);
    EXPECT_TRUE(watch.idle());
    EXPECT_EQ(answeredWhileLoading, 1);
    EXPECT_TRUE(broughtBack);
    // One line for the request made before the session and one for the request made from the
    // handler.
    EXPECT_EQ(linesIn(front), 2);
}

}  // namespace
