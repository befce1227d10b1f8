// What the download page does once every download has ended: the choice in the list's menu, the countdown
// window, and what follows it; and the machine kept awake while downloads run. Over the scripted engine,
// on the windows' steady clock, which the tests move.

#include "ui/CGameDownload.h"

#include "support/logind_standin.h"
#include "support/private_bus.h"
#include "ui/CCountdownDlg.h"
#include "ui/completion_sound.h"
#include "ui/logind_power.h"
#include "ui/main_window.h"
#include "ui/toolkit/CMenuWnd.h"

#include "download_list_rows.h"
#include "scripted_engine.h"
#include "store_ui_fixture.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace store_ui;
using namespace scripted;
using testing_support::FakeSteadyClock;
using Calls = std::vector<std::string>;

// The name in `item` is both the control looked up in the open menu and the same kind of string
// that chooseFromMenu() sends as a command, so a renamed menu item has to change in both places.
struct Choice {
    const char* item;
    const char* text;
    EndAction action;
};
// The Nothing row is the one expected to be marked before the user has chosen. The texts also
// serve as the tail of the accessible names, as in 下载完成后 + 关机.
const Choice kChoices[] = {
    {"EndNothing", "不做任何操作", EndAction::Nothing},
    {"EndQuit", "退出程序", EndAction::Quit},
    {"EndSuspend", "睡眠", EndAction::Suspend},
    {"EndPowerOff", "关机", EndAction::PowerOff},
};

// Each test drives the page from three sides: the scripted engine is told a task's status, the
// fake clock is moved by hand, and the power control records what it was asked to do. A status
// reaches the page only through pollTasks(), and the countdown moves only with the clock, so a
// test fixes exactly which second it looks at.
class DownloadsEndPageTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        // A fatal failure here keeps the test body from running, and the loader's own message says
        // why the engine's entry point was not found.
        ASSERT_NE(engine.set, nullptr) << dlerror();
        saveDir = home.path() / "Games";
        std::filesystem::create_directories(saveDir);
        global().settings.saveDir = saveDir.string();
        SetCompletionSoundPlayer([] {});
        reopen();
    }
    // The silent player is taken away only after the base has torn down, so it is still in place
    // if a download's end is handled during that time.
    void TearDown() override {
        StoreUiTest::TearDown();
        SetCompletionSoundPlayer({});
    }

    // A main window of its own, over an engine that has no tasks yet.
    void reopen() {
        // The order matters: the old window goes before the engine behind it is reset and its
        // binding replaced, and the new window opens only once the new binding is in place.
        CFrameWnd::Destroy();
        engine.reset();
        SetEngineBinding(
            std::make_unique<DownEngine::CDownWrapper>(std::filesystem::path(SCRIPTED_ENGINE_PATH)));
        frame = openFrame();
        // The count goes back to zero together with the engine, since add() hands it out as the
        // engine's task number.
        tasks = 0;
    }
    CGameDownload& view() { return frame->Downloads(); }
    // Lists a download, which the engine starts; its task's number.
    int add() {
        AddTaskRequest request;
        request.gameId = 11;
        request.versionId = 101;
        request.displayName = "本体";
        // The first call after reopen() makes file1.zip and returns 1, the second file2.zip and 2.
        // This relies on the engine numbering its tasks from 1 in the order they are added.
        request.fileName = "file" + std::to_string(++tasks) + ".zip";
        request.downloadUrl = "https://files.test/" + request.fileName;
        view().addTask(request);
        return tasks;
    }
    void finish(int task) {
        // Setting the status alone changes nothing on the page. The poll that follows picks it up
        // before this method returns, which is why tests can look for the countdown directly
        // afterwards.
        engine.status(task, kXlFinished, 100, 1.0f);
        view().pollTasks();
    }
    // Sends the item's command straight to the main window's handler without opening the menu. The
    // call is queued so that it runs from the event loop, and the flush makes sure it has run
    // before the test goes on.
    void chooseFromMenu(const std::string& item) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handle = MainWindowMenuCommands(), command = MenuCmd{item, "", "", false}] { handle(command); },
            Qt::QueuedConnection);
        ASSERT_TRUE(flushPostedEvents());
    }
    // The list's menu, opened as the user opens it.
    CMenuWnd* openListMenu() {
        // These are EXPECT rather than ASSERT because a method that returns a value cannot use
        // ASSERT. A menu that did not open comes back as null, which callers check.
        EXPECT_TRUE(testing_support::click(findControl(frame, "DownloadFrame")->FindControl("DownMore")));
        EXPECT_TRUE(flushPostedEvents());
        return dynamic_cast<CMenuWnd*>(findWindow("menuwnd"));
    }
    // Looked up afresh each time instead of being kept, since the window comes and goes; null
    // means that no countdown is showing.
    CWindowWnd* countdown() { return findWindow("countdown"); }
    std::string countdownText(const char* control) { return textOf(findControl(countdown(), control)); }
    // Moves the clock on, and waits for the countdown to show `seconds` left.
    void after(std::chrono::seconds step, const std::string& seconds) {
        clock.advance(step);
        // The null check comes first because the text can only be read from a window that is
        // there. The text must match whole, so "1 秒" is not satisfied by "11 秒".
        EXPECT_TRUE(waitUntil([&] { return countdown() != nullptr && countdownText("Seconds") == seconds; }))
            << seconds;
    }
    // Moves the clock past the end of the countdown, and waits for its window to go.
    void afterTheEnd(std::chrono::seconds step = std::chrono::seconds(1)) {
        clock.advance(step);
        EXPECT_TRUE(waitUntil([&] { return countdown() == nullptr; }));
        EXPECT_TRUE(flushPostedEvents());
    }

    FakeSteadyClock clock;
    ScriptedEngine engine;
    std::filesystem::path saveDir;
    // Replaced by each reopen(), so a pointer taken from it earlier must not be used afterwards.
    CFrameWnd* frame = nullptr;
    int tasks = 0;
};

TEST_F(DownloadsEndPageTest, TheListsMenuOffersWhatHappensOnceEveryDownloadHasEndedWithTheChoiceMarked) {
    power.suspendAllowed = false;
    // Read before the menu opens, so that the comparison below counts only what the opening
    // caused.
    const int refreshes = power.refreshes;
    CMenuWnd* menu = openListMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(power.refreshes, refreshes) << "asked again for the next time";
    // Captures `menu` by reference, so after the menu is opened a second time the same lambda
    // looks in the new window.
    const auto item = [&](const char* name) {
        return dynamic_cast<CMenuElementUI*>(menu->GetManager().FindControl(name));
    };
    for (const Choice& choice : kChoices) {
        SCOPED_TRACE(choice.item);
        CMenuElementUI* shown = item(choice.item);
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetText(), choice.text);
        const bool chosen = choice.action == EndAction::Nothing;
        // The mark is told by which part of the image the icon shows: 16,0,32,16 for the chosen
        // item and 0,0,16,16 for the others.
        EXPECT_EQ(shown->GetIcon().find("source='16,0,32,16'") != std::string::npos, chosen) << "its mark";
        EXPECT_EQ(shown->GetAccessibleName(),
                  std::string("下载完成后") + choice.text + (chosen ? "，已选择" : ""));
        EXPECT_EQ(shown->IsEnabled(), choice.action != EndAction::Suspend)
            << "what the machine does not allow is greyed";
    }

    ASSERT_TRUE(testing_support::click(item("EndPowerOff")));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(view().chosenEnd(), EndAction::PowerOff);
    menu = openListMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(item("EndPowerOff")->GetIcon().find("source='16,0,32,16'"), std::string::npos);
    EXPECT_NE(item("EndNothing")->GetIcon().find("source='0,0,16,16'"), std::string::npos);
    EXPECT_EQ(item("EndPowerOff")->GetAccessibleName(), "下载完成后关机，已选择");
    // The task's menu opened below is looked up by the same window name, so this one has to be
    // gone first.
    menu->Close(0);
    ASSERT_TRUE(flushPostedEvents());

    // A task's menu is about its task alone.
    add();
    ASSERT_TRUE(testing_support::click(download_list_rows::shownRow(frame, 0)->FindControl("Control")));
    ASSERT_TRUE(flushPostedEvents());
    auto* taskMenu = dynamic_cast<CMenuWnd*>(findWindow("menuwnd"));
    ASSERT_NE(taskMenu, nullptr);
    EXPECT_EQ(taskMenu->GetManager().FindControl("EndNothing"), nullptr);
}

// What was chosen comes a minute after the last download ended, not before: the window counts down the
// seconds.
TEST_F(DownloadsEndPageTest, TheChoiceIsCarriedOutWhenTheCountdownAfterTheLastDownloadRunsOut) {
    const struct {
        const char* item;
        const char* title;
        const char* output;
        const char* call;  // of the machine's power; none: the client quits
    } cases[] = {
        {"EndQuit", "即将退出程序", "下载已全部结束，倒计时结束后将退出程序。", nullptr},
        {"EndSuspend", "即将睡眠", "下载已全部结束，倒计时结束后电脑将睡眠。", "suspend"},
        {"EndPowerOff", "即将关机", "下载已全部结束，倒计时结束后将关机。", "power off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // The quit case closes the main window, so each case starts with a new one, and with task
        // numbers from 1.
        reopen();
        // Cleared after reopening, so the exact lists compared below hold only what this case's
        // downloads and countdown caused.
        power.calls.clear();
        chooseFromMenu(c.item);
        const int a = add();
        const int b = add();
        finish(a);
        EXPECT_EQ(countdown(), nullptr) << "one still runs";
        finish(b);
        ASSERT_NE(countdown(), nullptr);
        EXPECT_EQ(countdownText("Title"), c.title);
        EXPECT_EQ(countdownText("Seconds"), "60 秒");
        EXPECT_EQ(countdownText("Output"), c.output);
        after(std::chrono::seconds(30), "30 秒");
        // 60 less 30 leaves 30, and 29 more leaves 1: the last moment at which nothing may have
        // happened yet.
        after(std::chrono::seconds(29), "1 秒");
        // Two overlapping downloads give a single "keep awake", and "let sleep" comes when the
        // second ends, before the countdown has run out.
        EXPECT_EQ(power.calls, (Calls{"keep awake", "let sleep"})) << "nothing yet";
        EXPECT_TRUE(frame->IsWindow());
        afterTheEnd();
        EXPECT_EQ(view().chosenEnd(), EndAction::Nothing) << "for this time only";
        if (c.call != nullptr) {
            EXPECT_EQ(power.calls, (Calls{"keep awake", "let sleep", c.call}));
            EXPECT_TRUE(frame->IsWindow());
        } else {
            // The window may close some turns of the event loop after the countdown does, so this
            // waits instead of checking once.
            EXPECT_TRUE(waitUntil([&] { return !frame->IsWindow(); })) << "the client quits";
            EXPECT_EQ(power.calls, (Calls{"keep awake", "let sleep"}));
        }
    }
}

TEST_F(DownloadsEndPageTest, ACancelledCountdownCarriesOutNothingAndTheChoiceIsSpent) {
    const struct {
        const char* how;
        std::function<void(CWindowWnd*)> cancel;
    } cases[] = {
        {"取消", [](CWindowWnd* window) { testing_support::click(findControl(window, "cancel_btn")); }},
        {"the close button",
         [](CWindowWnd* window) { testing_support::click(findControl(window, "closebtn")); }},
        {"Escape", [](CWindowWnd* window) { testing_support::pressKey(window, Qt::Key_Escape); }},
    };
    // The cases share one window and engine, so task numbers run on: 1 and 2 in the first pass, 3
    // and 4 in the second, 5 and 6 in the third.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        power.calls.clear();
        chooseFromMenu("EndPowerOff");
        finish(add());
        ASSERT_NE(countdown(), nullptr);
        after(std::chrono::seconds(50), "10 秒");
        c.cancel(countdown());
        EXPECT_TRUE(waitUntil([&] { return countdown() == nullptr; }));
        // Ten seconds were left, so two minutes would carry out the choice if the countdown were
        // still running behind its closed window.
        clock.advance(std::chrono::minutes(2));
        EXPECT_TRUE(flushPostedEvents());
        EXPECT_EQ(power.calls, (Calls{"keep awake", "let sleep"}));
        EXPECT_EQ(view().chosenEnd(), EndAction::Nothing);
        // This second download adds its own pair of calls to the record, which the next pass
        // clears.
        finish(add());
        EXPECT_EQ(countdown(), nullptr) << "nothing chosen any more";
    }
}

// A download started during the countdown would be cut off: the countdown goes and comes back, whole,
// when that one has ended too.
TEST_F(DownloadsEndPageTest, ADownloadStartedDuringTheCountdownPutsItOffUntilItEnds) {
    chooseFromMenu("EndSuspend");
    finish(add());
    after(std::chrono::seconds(40), "20 秒");
    const int next = add();
    EXPECT_TRUE(waitUntil([&] { return countdown() == nullptr; }));
    // Far beyond the 20 seconds that were left, to show that the time is not merely hidden but no
    // longer counted.
    clock.advance(std::chrono::minutes(2));
    EXPECT_TRUE(flushPostedEvents());
    EXPECT_EQ(power.calls, (Calls{"keep awake", "let sleep", "keep awake"}));
    // Unlike a cancelled countdown, one put off keeps the choice, so the end of this download
    // starts it again from 60 without choosing anew.
    finish(next);
    ASSERT_NE(countdown(), nullptr);
    EXPECT_EQ(countdownText("Seconds"), "60 秒");
    afterTheEnd(std::chrono::seconds(60));
    EXPECT_EQ(power.calls, (Calls{"keep awake", "let sleep", "keep awake", "let sleep", "suspend"}));
}

TEST_F(DownloadsEndPageTest, AMachineThatRefusesToSleepOrPowerOffIsToldInTheWindow) {
    power.refuse = true;
    const struct {
        const char* item;
        const char* told;
    } cases[] = {{"EndSuspend", kSuspendRefusedText}, {"EndPowerOff", kPowerOffRefusedText}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // A new list for each pass, so the comparison below sees exactly one message, the one for
        // this case.
        std::vector<std::string> told;
        answerMessages(told);
        chooseFromMenu(c.item);
        finish(add());
        afterTheEnd(std::chrono::seconds(60));
        EXPECT_TRUE(waitUntil([&] { return !told.empty(); }));
        EXPECT_EQ(told, std::vector<std::string>{c.told});
        // Waited for before the pass ends, since `told` goes out of scope there.
        EXPECT_TRUE(waitUntil([&] { return watch.idle(); }));
    }
}

// The whole way to logind, a stand-in of the test's own on a bus of its own: the inhibitor follows the
// downloads, and Suspend or PowerOff is asked for only once the countdown has run out; a cancelled one asks
// for nothing.
TEST_F(DownloadsEndPageTest,
       OverLogindTheInhibitorFollowsTheDownloadsAndTheMachineGoesOnlyAfterTheCountdown) {
    if (!testing_support::PrivateBus::available()) {
        GTEST_SKIP() << "dbus-daemon is not installed (scripts/setup installs it)";
    }
    testing_support::PrivateBus bus;
    // One answer is "challenge" and not "yes", yet the wait below needs both canSuspend() and
    // canPowerOff(), so either answer has to count as able.
    testing_support::LogindStandIn logind(bus.address(), "yes", "challenge");
    ASSERT_TRUE(logind.registered());
    QDBusConnection connection =
        QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "page-logind");
    {
        LogindPower onStandIn(connection);
        // The page now holds a pointer to an object of this block, so the fixture's own power
        // control has to be put back before the block ends.
        SetPowerControl(&onStandIn);
        view().prepareEndChoices();
        // The answers come back over the bus, so they are waited for before a choice depends on
        // them.
        ASSERT_TRUE(waitUntil([&] { return onStandIn.canSuspend() && onStandIn.canPowerOff(); }));
        // Leaves out the queries and the inhibitor requests, so that what remains are the calls
        // that would make the machine go.
        const auto asked = [&] {
            Calls calls = logind.calls();
            std::erase_if(calls, [](const std::string& call) {
                return call.starts_with("Can") || call.starts_with("Inhibit");
            });
            return calls;
        };
        const struct {
            const char* item;
            bool cancel;
            Calls calls;
        } cases[] = {
            {"EndSuspend", false, {"Suspend true"}},
            {"EndPowerOff", true, {"Suspend true"}},
            {"EndPowerOff", false, {"Suspend true", "PowerOff true"}},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.item) + (c.cancel ? ", cancelled" : ""));
            const int a = add();
            EXPECT_TRUE(waitUntil([&] { return logind.held() == 1; })) << "held once a download runs";
            const int b = add();
            chooseFromMenu(c.item);
            finish(a);
            logind.flush();
            EXPECT_EQ(logind.held(), 1) << "held while one runs";
            finish(b);
            EXPECT_TRUE(waitUntil([&] { return logind.held() == 0; })) << "let go once none runs";
            ASSERT_NE(countdown(), nullptr);
            after(std::chrono::seconds(59), "1 秒");
            if (c.cancel) {
                testing_support::click(findControl(countdown(), "cancel_btn"));
                EXPECT_TRUE(waitUntil([&] { return countdown() == nullptr; }));
                clock.advance(std::chrono::minutes(2));
                EXPECT_TRUE(flushPostedEvents());
            } else {
                afterTheEnd();
                EXPECT_TRUE(waitUntil([&] { return asked().size() == c.calls.size(); }));
            }
            // What the client sent before has been passed on: the bus answers after it.
            connection.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                           "org.freedesktop.DBus", "GetId"));
            EXPECT_EQ(asked(), c.calls);
        }
        // The two downloads of a case overlap and share one inhibitor, so three cases make three,
        // not six.
        EXPECT_EQ(logind.inhibitors().size(), 3u) << "one for each time downloads ran";
        SetPowerControl(&power);
    }
    // Done after the block, when the object using the connection is already gone; the name must be
    // the one given to connectToBus().
    QDBusConnection::disconnectFromBus("page-logind");
}

}  // namespace
