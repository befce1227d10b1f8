/*
 * Drives the downloads view by its own calls and by clicks in an open frame, against a scripted
 * engine, and checks rows, pages, menus, messages and the number of engine calls. A test adds
 * files with add, sets what the engine reports with engine.status, then calls pollTasks to carry
 * that report into the row. Engine tasks are numbered from 1 in order of creation, so status(2,
 * ...) speaks of the second task made. Expected call counts add up over a whole test, not from one
 * step to the next.
 */
#include "download/CGameDownload.h"

#include "ui/frame_messages.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "scripted_engine.h"
#include "store_ui_fixture.h"

#include <cstring>
#include <filesystem>

namespace {

using namespace store_ui;
using namespace scripted;

// Gives a test a scripted engine, a save folder below a temporary home and an open frame. gtest
// builds a new fixture object for each test, so sounds and told start empty, while the engine
// binding and the global settings live outside the object and are set again in SetUp.
class GameDownloadTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        // A fatal failure in SetUp keeps gtest from running the test body, so the tests may use
        // the engine's functions without checking them again. dlerror gives the loader's reason.
        ASSERT_NE(engine.set, nullptr) << dlerror();
        // The tests expect exact totals, such as one kCreate after one add, which calls left over
        // from an earlier test would break.
        engine.reset();
        SetEngineBinding(
            std::make_unique<DownEngine::CDownWrapper>(std::filesystem::path(SCRIPTED_ENGINE_PATH)));
        saveDir = home.path() / "Games";
        std::filesystem::create_directories(saveDir);
        global().settings.saveDir = saveDir.string();
        // add() asks for game 11, so the catalogue must hold a game with that id.
        json::decode(catalogueReply({{11, "星海远征"}}), global().homeReply);
        CGameDownload::SetCompletionSound([this] { ++sounds; });
        frame = openFrame();
    }
    void TearDown() override {
        StoreUiTest::TearDown();
        // The callback captured this fixture's address, so it must not stay registered once the
        // fixture is gone.
        CGameDownload::SetCompletionSound({});
    }

    CGameDownload& view() { return frame->Downloads(); }
    // The display name differs from the file name on purpose of the checks: a row that reads
    // "a.zip" can only have taken its text from fileName.
    void add(const std::string& file) {
        auto request = std::make_unique<AddTaskRequest>();
        request->gameId = 11;
        request->versionId = 101;
        request->displayName = "本体 " + file;
        request->fileName = file;
        request->downloadUrl = "https://files.test/" + file;
        view().addTask(std::move(request));
    }
    CContainerUI* list() { return dynamic_cast<CContainerUI*>(findControl(frame, "DownloadList")); }
    int rows() { return list()->GetCount(); }
    std::string rowText(int row, const char* name) {
        return list()->GetItemAt(row)->FindControl(name)->GetText();
    }
    int progress(int row) {
        return dynamic_cast<CProgressUI*>(list()->GetItemAt(row)->FindControl("Progress"))->GetValue();
    }
    int page() { return dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"))->GetCurSel(); }
    // Tab inside the downloads page: 0 holds the list of tasks, 1 the page for an empty list.
    // page() reads the outer tab of the frame instead.
    int taskPage() { return dynamic_cast<CTabLayoutUI*>(findControl(frame, "TaskFrame"))->GetCurSel(); }
    // Answers every message box that comes up, recording its text.
    void answerMessages(const char* button, int count) {
        for (int i = 0; i < count; ++i) {
            watch.onWindow("msgframe", [this, button](CWindowWnd* message) {
                told.push_back(textOf(findControl(message, "Output")));
                testing_support::click(findControl(message, button));
            });
        }
    }

    // The menu window the last click opened.
    CMenuUI* openMenu() {
        // Events have to run for a moment before the menu window can be found. With no such window
        // the result is null, which callers check before they use it.
        processEvents(20ms);
        auto* menu = dynamic_cast<CMenuWnd*>(findWindow("menuwnd"));
        return menu != nullptr ? menu->GetMenuUI() : nullptr;
    }

    ScriptedEngine engine;
    std::filesystem::path saveDir;
    CFrameWnd* frame = nullptr;
    int sounds = 0;
    std::vector<std::string> told;
};

TEST_F(GameDownloadTest, AddedTaskGetsAReadyRowAndTheDownloadsPage) {
    add("a.zip");
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(rowText(0, "Filename"), "a.zip");
    EXPECT_EQ(rowText(0, "Size"), "准备就绪");
    EXPECT_EQ(rowText(0, "Speed"), "0 KB/s");
    EXPECT_EQ(rowText(0, "Start").size(), 19u);
    // The button carries the file name as its user data. The menu items carry the same text, and
    // that ties a chosen command to its task.
    EXPECT_EQ(list()->GetItemAt(0)->FindControl("Control")->GetUserData(), "a.zip");
    EXPECT_EQ(engine.calls(kCreate), 1);
    EXPECT_EQ(engine.calls(kStart), 1);
    EXPECT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDownloadsPage; }));

    // A second request for a listed file is ignored.
    add("a.zip");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(engine.calls(kCreate), 1);
}

// A task that was created but would not start is deleted again, hence one kDelete and no row. A
// row left behind would make the second add count as a repeat and be ignored.
TEST_F(GameDownloadTest, EngineThatWillNotStartLeavesNoRowButStillShowsThePage) {
    engine.failStart(1);
    add("a.zip");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kDelete), 1);
    EXPECT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDownloadsPage; }));
    // Nothing was listed, so the same file can be asked for again.
    engine.failStart(0);
    add("a.zip");
    EXPECT_EQ(rows(), 1);
}

// A file already in the save folder leads to a question instead of a download, so no task is
// created whichever button is pressed. Confirm reveals the file in its folder and does not open
// it; cancel does nothing more.
TEST_F(GameDownloadTest, FileAlreadySavedAsksAndShowsOnlyThatFileWhenConfirmed) {
    testing_support::writeFile(saveDir / "a.zip", "done");
    answerMessages("confirm_btn", 1);
    add("a.zip");
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], std::string("a.zip") + kAlreadyDownloadedText);
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "a.zip").string()});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kCreate), 0);

    // The lists go on from the first half: a second message makes told 2 long, while revealed
    // stays at 1 because cancel reveals nothing.
    answerMessages("cancel_btn", 1);
    add("a.zip");
    EXPECT_EQ(told.size(), 2u);
    EXPECT_EQ(revealed.size(), 1u);
    EXPECT_EQ(rows(), 0);
}

TEST_F(GameDownloadTest, NamesThatAreNotPlainFileNamesAreRefusedWithoutATask) {
    // clang-format off
    const std::string names[] = {"../a.zip", "sub/a.zip", "..", ".", "", "a\\b.zip", "/etc/passwd", "a/../../b.zip",
                                 "a\nb", std::string("a.zip\0.txt", 11), std::string(1000, 'a')};
    // clang-format on
    answerMessages("confirm_btn", static_cast<int>(std::size(names)));
    // A refused name raises one message, so as many answers were prepared as there are names. The
    // name with a NUL is built with an explicit length; from a plain literal it would end at the
    // NUL and become the valid "a.zip".
    for (const std::string& name : names) {
        add(name);
    }
    EXPECT_EQ(told.size(), std::size(names));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kCreate), 0);
    EXPECT_TRUE(IsPlainFileName("星海远征 v1.2 (完整版).zip"));
}

TEST_F(GameDownloadTest, RowFollowsTheEngineStatus) {
    struct Case {
        int status;
        std::int64_t size;
        float progress;
        int speed;
        const char* sizeText;
        const char* speedText;
        int progressValue;
    };
    // Sizes and speeds are divided by 1048576: 524288 gives 0.50MB/s, and 5368709120, which does
    // not fit in 32 bits, gives 5120.00MB with no larger unit. Progress 0.999 is cut to 99, not
    // rounded to 100. Status 9 stands for a value the view has no text for.
    const Case cases[] = {
        {kXlDownloading, 1048576, 0.999f, 524288, "1.00MB", "0.50MB/s", 99},
        {kXlDownloading, 5368709120, 0.5f, 0, "5120.00MB", "0.00MB/s", 50},
        {kXlPaused, 0, 0, 0, "已暂停", "0 KB/s", 0},
        {kXlStarting, 0, 0, 0, "正在启动任务", "0 KB/s", 0},
        {kXlStopping, 0, 0, 0, "正在停止任务", "0 KB/s", 0},
        {9, 0, 0, 0, "未知状态", "0 KB/s", 0},
    };
    int task = 0;
    for (const Case& c : cases) {
        // Rows of earlier cases stay in the list. The counter is raised before use, so the first
        // file is task 1 as in the engine, and the newest row is the last one.
        const std::string file = "f" + std::to_string(++task) + ".zip";
        add(file);
        engine.status(task, c.status, c.size, c.progress, c.speed);
        view().pollTasks();
        const int row = rows() - 1;
        EXPECT_EQ(rowText(row, "Size"), c.sizeText) << file;
        EXPECT_EQ(rowText(row, "Speed"), c.speedText) << file;
        EXPECT_EQ(progress(row), c.progressValue) << file;
    }
}

TEST_F(GameDownloadTest, FinishedTaskPlaysTheSoundOnceAndShowsDoneInGold) {
    add("a.zip");
    engine.status(1, kXlFinished, 100, 1.0f);
    // The engine goes on reporting the task as finished, so the view has to remember that it
    // already played the sound.
    for (int i = 0; i < 3; ++i) {
        view().pollTasks();
    }
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(rowText(0, "Size"), "已完成");
    EXPECT_EQ(dynamic_cast<CLabelUI*>(list()->GetItemAt(0)->FindControl("Size"))->GetTextColor(),
              0xFFFFCE47u);
    EXPECT_EQ(progress(0), 100);
}

TEST_F(GameDownloadTest, FailedTaskIsToldOnceRemovedAndCanBeAskedForAgain) {
    add("a.zip");
    add("b.zip");
    engine.status(1, kXlFailed, 0, 0, 0, kXlInvalidAddress);
    answerMessages("confirm_btn", 1);
    view().pollTasks();
    // The failed row went with the first poll, so this one finds only b.zip and raises no message.
    // Only one answer was prepared.
    view().pollTasks();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0],
              std::string("a.zip") + kDownloadFailedText + DownEngine::failureText(kXlInvalidAddress));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(rowText(0, "Filename"), "b.zip");
    EXPECT_EQ(engine.calls(kDelete), 1);
    EXPECT_EQ(engine.calls(kDelTemp), 1);

    add("a.zip");
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(engine.calls(kCreate), 3);
}

TEST_F(GameDownloadTest, EmptyListShowsTheEmptyPage) {
    view().pollTasks();
    EXPECT_EQ(taskPage(), 1);
    add("a.zip");
    view().pollTasks();
    EXPECT_EQ(taskPage(), 0);
    // The row goes at once, while the switch back to the empty page is checked after the next
    // poll.
    view().deleteTask("a.zip");
    EXPECT_EQ(rows(), 0);
    view().pollTasks();
    EXPECT_EQ(taskPage(), 1);
}

TEST_F(GameDownloadTest, MenuCommandsActOnlyInTheirStatus) {
    add("a.zip");
    engine.status(1, kXlPaused);
    // No poll stands between setting the status and the command, so the command must go by what
    // the engine reports at that moment. Pausing needs a running task, starting a paused one and
    // revealing a finished one; otherwise the call does nothing.
    view().pauseTask("a.zip");
    EXPECT_EQ(engine.calls(kStop), 0);
    view().startTask("a.zip");
    EXPECT_EQ(engine.calls(kStart), 2);
    view().revealFile("a.zip");
    EXPECT_TRUE(revealed.empty());

    engine.status(1, kXlDownloading);
    view().pauseTask("a.zip");
    EXPECT_EQ(engine.calls(kStop), 1);
    view().deleteTask("a.zip");
    EXPECT_EQ(engine.calls(kForceStop), 1);
    EXPECT_EQ(engine.calls(kDelTemp), 1);
    EXPECT_EQ(rows(), 0);

    add("b.zip");
    // b.zip is task 2 although the first task was deleted, since numbers are not used again.
    engine.status(2, kXlFinished);
    view().revealFile("b.zip");
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "b.zip").string()});
}

TEST_F(GameDownloadTest, TaskMenusOfferWhatTheStatusAllowsAndTheirItemsAct) {
    struct Case {
        int status;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {kXlDownloading, {"PauseTask", "DeleteTask"}},
        {kXlPaused, {"StartTask", "DeleteTask"}},
        {kXlFailed, {"DeleteTask"}},
        {kXlFinished, {"DeleteTask", "SelectTask"}},
        {kXlStarting, {}},
    };
    add("a.zip");
    for (const Case& c : cases) {
        engine.status(1, c.status);
        ASSERT_TRUE(testing_support::click(list()->GetItemAt(0)->FindControl("Control")));
        CMenuUI* menu = openMenu();
        ASSERT_NE(menu, nullptr) << c.status;
        std::vector<std::string> items;
        for (int i = 0; i < menu->GetCount(); ++i) {
            items.push_back(menu->GetItemAt(i)->GetName());
            EXPECT_EQ(menu->GetItemAt(i)->GetUserData(), "a.zip");
            EXPECT_FALSE(dynamic_cast<CMenuElementUI*>(menu->GetItemAt(i))->GetIcon().empty());
        }
        // Comparing whole lists checks the order of the items too. A starting task still opens a
        // menu, but an empty one.
        EXPECT_EQ(items, c.items) << c.status;
    }

    // The finished file is shown from its menu, then the task deleted from it.
    engine.status(1, kXlFinished);
    // SelectTask has to come first, because DeleteTask removes the row whose button opens the
    // menu.
    for (const char* item : {"SelectTask", "DeleteTask"}) {
        ASSERT_TRUE(testing_support::click(list()->GetItemAt(0)->FindControl("Control")));
        ASSERT_NE(openMenu(), nullptr);
        ASSERT_TRUE(testing_support::click(openMenu()->FindControl(item))) << item;
        processEvents(20ms);
    }
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "a.zip").string()});
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kDelete), 1);
}

TEST_F(GameDownloadTest, GeneralMenuPausesRemovesAndOpensTheFolder) {
    add("a.zip");
    add("b.zip");
    // An ASSERT returns only from the function it stands in, here the lambda, which therefore has
    // to return nothing.
    const auto choose = [&](const char* item) {
        ASSERT_TRUE(testing_support::click(findControl(frame, "DownMore")));
        ASSERT_NE(openMenu(), nullptr);
        ASSERT_TRUE(testing_support::click(openMenu()->FindControl(item))) << item;
        processEvents(20ms);
    };
    choose("PauseAll");
    // Pausing all uses the forced stop for both tasks and keeps their rows and temporary files;
    // only RemoveAll deletes those.
    EXPECT_EQ(engine.calls(kForceStop), 2);
    EXPECT_EQ(rows(), 2);
    choose("ToOpenDir");
    EXPECT_EQ(opened, std::vector<std::string>{saveDir.string()});
    choose("RemoveAll");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kDelTemp), 2);
    EXPECT_EQ(engine.calls(kDelete), 2);
    view().pollTasks();
    EXPECT_EQ(taskPage(), 1);
}

TEST_F(GameDownloadTest, CompletionSoundIsTheSkinsOwnCopiedIntoTheCache) {
    const std::optional<std::string> skinSound =
        CPaintManagerUI::LoadResource("Sounds/download-complete.wav");
    ASSERT_TRUE(skinSound.has_value());
    const std::filesystem::path file = CompletionSoundFile();
    EXPECT_EQ(file, home.path() / ".cache" / "Tavrinel2" / "Sounds" / "download-complete.wav");
    EXPECT_EQ(testing_support::readFile(file), *skinSound);
    // A sound left by an older skin is replaced.
    testing_support::writeFile(file, "RIFF old");
    // The path is the same as before, so finding a file there is not enough: its bytes have to be
    // the skin's.
    EXPECT_EQ(CompletionSoundFile(), file);
    EXPECT_EQ(testing_support::readFile(file), *skinSound);
}

TEST_F(GameDownloadTest, ClosingTheWindowStopsEveryTaskAndDeletesItsTemporaryFiles) {
    add("a.zip");
    add("b.zip");
    view().pauseAll();
    EXPECT_EQ(engine.calls(kForceStop), 2);
    EXPECT_EQ(rows(), 2);
    // Closing stops both tasks again even though they are paused, which takes kForceStop from 2 to
    // 4. The frame pointer is cleared because its window no longer exists.
    CFrameWnd::Destroy();
    frame = nullptr;
    EXPECT_EQ(engine.calls(kForceStop), 4);
    EXPECT_EQ(engine.calls(kDelTemp), 2);
    EXPECT_EQ(engine.calls(kDelete), 2);
}

}  // namespace
