#include "ui/CGameDownload.h"

#include "ui/completion_sound.h"

#include "download/download_row.h"
#include "download/saved_downloads.h"
#include "platform/plain_name.h"
#include "ui/frame_messages.h"
#include "ui/main_window.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CMenuWnd.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/control_accessibility.h"

#include "download_list_rows.h"
#include "scripted_engine.h"
#include "store_ui_fixture.h"
#include "tasks/gate.h"

#include <QAccessible>
#include <QCoreApplication>
#include <QMetaObject>
#include <QScrollArea>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>

namespace {

using namespace store_ui;
using namespace scripted;

class GameDownloadTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        ASSERT_NE(engine.set, nullptr) << dlerror();
        engine.reset();
        SetEngineBinding(
            std::make_unique<DownEngine::CDownWrapper>(std::filesystem::path(SCRIPTED_ENGINE_PATH)));
        saveDir = home.path() / "Games";
        std::filesystem::create_directories(saveDir);
        global().settings.saveDir = saveDir.string();
        json::decode(catalogueReply({{11, "星海远征"}}), global().homeReply);
        SetCompletionSoundPlayer([this] { ++sounds; });
        frame = openFrame();
    }
    void TearDown() override {
        StoreUiTest::TearDown();
        SetCompletionSoundPlayer({});
    }

    CGameDownload& view() { return frame->Downloads(); }
    // Named as the order files window names it, "本体", unless `displayName` says otherwise.
    void add(const std::string& file, std::optional<std::string> displayName = std::nullopt) {
        AddTaskRequest request;
        request.gameId = 11;
        request.versionId = 101;
        request.displayName = displayName.value_or("本体");
        request.fileName = file;
        request.downloadUrl = "https://files.test/" + file;
        view().addTask(request);
    }
    CListUI* list() { return download_list_rows::downloadList(frame); }
    // Chosen from a menu opened for the main window, and handled once the events before it are.
    void chooseFromMenu(const std::string& name, const std::string& key = "") {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [handle = MainWindowMenuCommands(), command = MenuCmd{name, key, "", false}] { handle(command); },
            Qt::QueuedConnection);
    }
    // An empty row stands in for one that is not shown, and fails the test.
    CControlUI& row(int index) {
        if (CControlUI* shown = download_list_rows::shownRow(frame, index)) {
            return *shown;
        }
        ADD_FAILURE() << "row " << index << " of " << rows() << " is not shown";
        missing = std::make_unique<CContainerUI>();
        for (const char* name : {"Title", "Filename", "Start", "Size", "Speed"}) {
            auto* label = new CLabelUI();
            label->SetName(name);
            missing->Add(label);
        }
        auto* bar = new CProgressUI();
        bar->SetName("Progress");
        missing->Add(bar);
        auto* button = new CButtonUI();
        button->SetName("Control");
        missing->Add(button);
        return *missing;
    }
    CButtonUI* control(int index) { return dynamic_cast<CButtonUI*>(row(index).FindControl("Control")); }
    std::filesystem::path savedList() { return global().settingsFile.parent_path() / "downloads.json"; }
    // What the kept list holds of the downloads in the folders of these tests.
    std::vector<SavedDownload> keptDownloads() {
        if (!std::filesystem::exists(savedList())) {
            return {};
        }
        return ParseSavedDownloads(testing_support::readFile(savedList()),
                                   {saveDir.string(), (home.path() / "Elsewhere").string()})
            .downloads;
    }
    // The tasks listed, each with a row whether or not it exists as a control now.
    int rows() { return list()->GetTileCount(); }
    std::string rowText(int index, const char* name) { return row(index).FindControl(name)->GetText(); }
    int progress(int index) {
        return dynamic_cast<CProgressUI*>(row(index).FindControl("Progress"))->GetValue();
    }
    int page() { return dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"))->GetCurSel(); }
    int taskPage() { return dynamic_cast<CTabLayoutUI*>(findControl(frame, "TaskFrame"))->GetCurSel(); }
    // Answers every message box that comes up with `button`, or kEscape, recording its text.
    static constexpr const char* kEscape = "Escape";
    void answerMessages(const char* button, int count) {
        for (int i = 0; i < count; ++i) {
            watch.onWindow("msgframe", [this, button](CWindowWnd* message) {
                told_.push_back(textOf(findControl(message, "Output")));
                if (std::string_view(button) == kEscape) {
                    testing_support::pressKey(message, Qt::Key_Escape);
                } else {
                    testing_support::click(findControl(message, button));
                }
            });
        }
    }

    // The menu window the last click opened.
    CMenuUI* openMenu() {
        // The click only posts its work; the menu window exists once the posted events have run.
        // Null means that the click opened no menu, which some tests expect.
        EXPECT_TRUE(flushPostedEvents());
        auto* menu = dynamic_cast<CMenuWnd*>(findWindow("menuwnd"));
        return menu != nullptr ? menu->GetMenuUI() : nullptr;
    }

    ScriptedEngine engine;
    std::filesystem::path saveDir;
    CFrameWnd* frame = nullptr;
    int sounds = 0;
    // The texts of the messages shown, once those the list posted have been shown.
    const std::vector<std::string>& told() {
        EXPECT_TRUE(flushPostedEvents());
        return told_;
    }
    std::vector<std::string> told_;
    std::unique_ptr<CContainerUI> missing;
};

TEST_F(GameDownloadTest, AddedTaskGetsAReadyRowAndTheDownloadsPage) {
    add("a.zip");
    // The page change is waited for, while the row is expected to be there as soon as add returns.
    EXPECT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDownloadsPage; }));
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(rowText(0, "Filename"), "a.zip");
    EXPECT_EQ(rowText(0, "Size"), "准备就绪");
    EXPECT_EQ(rowText(0, "Speed"), "0 KB/s");
    // A start time such as 2026-01-02 03:04:05 has 19 characters; the time itself changes from run
    // to run, so just the length is checked.
    EXPECT_EQ(rowText(0, "Start").size(), 19u);
    // The button carries the file name, and the task's menu items carry the same name to tell a
    // command which task it is for.
    EXPECT_EQ(row(0).FindControl("Control")->GetUserData(), "a.zip");
    EXPECT_EQ(engine.calls(kCreate), 1);
    EXPECT_EQ(engine.calls(kStart), 1);

    // A second request for a listed file is ignored.
    add("a.zip");
    // The list is keyed by file name, so the repeated request reaches neither the list nor the
    // engine.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(engine.calls(kCreate), 1);
}

// A row is named as the order files window named its file, with the file name under it; without such a
// name the file name alone names it.
TEST_F(GameDownloadTest, RowShowsTheDownloadsNameOverItsFileName) {
    const struct {
        const char* file;
        const char* displayName;
        const char* title;
        bool fileShown;
    } cases[] = {
        {"a.zip", "星海远征 本体（1/3）", "星海远征 本体（1/3）", true},
        {"b.zip", "", "b.zip", false},
    };
    for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.file);
        add(c.file, c.displayName);
        EXPECT_EQ(rowText(i, "Title"), c.title);
        EXPECT_EQ(rowText(i, "Filename"), c.file);
        EXPECT_EQ(row(i).FindControl("Filename")->IsVisible(), c.fileShown);
        engine.status(i + 1, kXlPaused);
    }

    // The kept list brings the names back with the rows.
    CFrameWnd::Destroy();
    frame = nullptr;
    engine.reset();
    engine.status(1, kXlPaused);
    engine.status(2, kXlPaused);
    frame = openFrame();
    ASSERT_EQ(rows(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rowText(i, "Title"), cases[i].title);
        EXPECT_EQ(row(i).FindControl("Filename")->IsVisible(), cases[i].fileShown);
    }
}

// The row of a new download is shown, wherever the list was scrolled to.
TEST_F(GameDownloadTest, NewDownloadScrollsIntoView) {
    global().settings.maxDownloads = 3;
    const auto shownAtTheEnd = [&](int index) {
        ASSERT_TRUE(flushPostedEvents());
        CControlUI* tile = list()->GetTile(index);
        ASSERT_NE(tile, nullptr) << "row " << index << " was made";
        const QWidget* viewport = static_cast<QScrollArea*>(list()->GetWidget())->viewport();
        const QRect shown(tile->GetWidget()->mapTo(viewport, QPoint(0, 0)), tile->GetWidget()->size());
        EXPECT_TRUE(viewport->rect().contains(shown))
            << "row at " << shown.top() << " to " << shown.bottom() << " of " << viewport->height();
        EXPECT_EQ(tile->FindControl("Filename")->GetText(), "part" + std::to_string(index) + ".bin");
    };
    constexpr int kTasks = 40;
    for (int task = 0; task < kTasks; ++task) {
        add("part" + std::to_string(task) + ".bin");
    }
    shownAtTheEnd(kTasks - 1);
    list()->SetScrollPos(0);
    ASSERT_TRUE(flushPostedEvents());
    ASSERT_EQ(list()->GetTile(kTasks - 1), nullptr) << "the list is long enough to scroll";
    add("part" + std::to_string(kTasks) + ".bin");
    shownAtTheEnd(kTasks);
}

// The engine creates the task but refuses to start it. The page has to delete that task again, or
// it would stay in the engine without a row.
TEST_F(GameDownloadTest, EngineThatWillNotStartLeavesNoRowButStillShowsThePage) {
    engine.failStart(1);
    add("a.zip");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kDelete), 1);
    EXPECT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDownloadsPage; }));
    // Nothing was listed, so the same file can be asked for again.
    engine.failStart(0);
    // Had the failed attempt left its name listed, this request would be ignored as a duplicate.
    add("a.zip");
    EXPECT_EQ(rows(), 1);
}

TEST_F(GameDownloadTest, FileAlreadySavedAsksAndShowsOnlyThatFileWhenConfirmed) {
    testing_support::writeFile(saveDir / "a.zip", "done");
    answerMessages("confirm_btn", 1);
    add("a.zip");
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0], std::string("a.zip") + kAlreadyDownloadedText);
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "a.zip").string()});
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kCreate), 0);

    answerMessages("cancel_btn", 1);
    add("a.zip");
    EXPECT_EQ(told().size(), 2u);
    EXPECT_EQ(revealed.size(), 1u);
    EXPECT_EQ(rows(), 0);
}

TEST_F(GameDownloadTest, NamesThatAreNotPlainFileNamesAreRefusedWithoutATask) {
    // clang-format off
    const std::string names[] = {"../a.zip", "sub/a.zip", "..", ".", "", "a\\b.zip", "/etc/passwd", "a/../../b.zip",
                                 "a\nb", std::string("a.zip\0.txt", 11), std::string(1000, 'a')};
    // clang-format on
    answerMessages("confirm_btn", static_cast<int>(std::size(names)));
    for (const std::string& name : names) {
        add(name);
    }
    EXPECT_EQ(told().size(), std::size(names));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kCreate), 0);
    EXPECT_TRUE(isPlainFileName("星海远征 v1.2 (完整版).zip"));
}

TEST_F(GameDownloadTest, ADownloadTheEngineRecordCannotHoldIsToldByName) {
    // A folder of more than the record's 391 units, each of its names a plain one.
    std::filesystem::path deep = home.path();
    while (deep.string().size() <= 400) {
        deep /= std::string(60, 'd');
    }
    std::filesystem::create_directories(deep);
    struct Case {
        const char* what;
        std::string url;
        std::string file;
        std::filesystem::path folder;
    };
    const Case cases[] = {
        {"an address longer than 2083 characters", "https://files.test/" + std::string(2100, 'u'), "a.zip",
         saveDir},
        {"an address that is not UTF-8", "https://files.test/\xff.zip", "b.zip", saveDir},
        {"a folder longer than the record's field", "https://files.test/c.zip", "c.zip", deep},
    };
    answerMessages("confirm_btn", static_cast<int>(std::size(cases)));
    for (const Case& c : cases) {
        global().settings.saveDir = c.folder.string();
        AddTaskRequest request;
        request.gameId = 11;
        request.fileName = c.file;
        request.downloadUrl = c.url;
        view().addTask(request);
        ASSERT_FALSE(told().empty()) << c.what;
        EXPECT_EQ(told().back(), c.file + kTaskDoesNotFitText) << c.what;
    }
    EXPECT_EQ(told().size(), std::size(cases));
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kCreate), 0);

    // Within the record's fields the same file is downloaded.
    global().settings.saveDir = saveDir.string();
    add("c.zip");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(engine.calls(kCreate), 1);
}

TEST_F(GameDownloadTest, RowFollowsTheEngineStatus) {
    // Every row here runs: none waits for a place.
    global().settings.maxDownloads = kMostDownloadsAtOnce;
    struct Case {
        State state;
        const char* sizeText;
        const char* speedText;
        int progressValue;
    };
    constexpr std::int64_t MiB = 1 << 20;
    const Case cases[] = {
        {{kXlDownloading, MiB, MiB / 2, 0.5f, 524288}, "0.50MB/1.00MB", "0.50MB/s 剩余 00:01", 50},
        {{kXlDownloading, MiB, 0, 0.999f, 524288}, "0.00MB/1.00MB", "0.50MB/s 剩余 00:02", 99},
        {{kXlDownloading, 5120 * MiB, 0, 0, static_cast<int>(MiB)},
         "0.00MB/5120.00MB",
         "1.00MB/s 剩余 1:25:20",
         0},
        // No bytes arriving, or no total known yet (the total is what has arrived): no time left to tell.
        {{kXlDownloading, 5120 * MiB, 2560 * MiB, 0.5f, 0}, "2560.00MB/5120.00MB", "0.00MB/s", 50},
        {{kXlDownloading, 3 * MiB, 3 * MiB, 0, static_cast<int>(MiB)}, "3.00MB", "1.00MB/s", 0},
        {{kXlPaused, 300 * MiB, 100 * MiB, 0.3334f}, "已暂停 · 100.00MB/300.00MB", "", 33},
        {{kXlPaused}, "已暂停", "", 0},
        {{kXlVerifying, MiB, MiB, 0.45f}, "校验中 · 45%", "", 45},
        {{kXlStarting}, "正在启动任务", "", 0},
        {{kXlStopping}, "正在停止任务", "", 0},
        {{9}, "未知状态", "", 0},
    };
    int task = 0;
    for (const Case& c : cases) {
        const std::string file = "f" + std::to_string(++task) + ".zip";
        add(file);
        engine.state(task, c.state);
        view().pollTasks();
        const int row = rows() - 1;
        EXPECT_EQ(rowText(row, "Size"), c.sizeText) << file;
        EXPECT_EQ(rowText(row, "Speed"), c.speedText) << file;
        EXPECT_EQ(progress(row), c.progressValue) << file;
    }

    // A row that stops downloading keeps no speed from before.
    engine.state(1, {kXlPaused, MiB, MiB / 2, 0.5f, 524288});
    view().pollTasks();
    EXPECT_EQ(rowText(0, "Speed"), "");
    engine.state(1, {kXlFinished, MiB, MiB, 1.0f, 524288});
    view().pollTasks();
    EXPECT_EQ(rowText(0, "Speed"), "");
}

// A screen reader hears a row as its file, its state in a word and its progress, and hears again only
// when one of them changes, not at every refresh of the list.
TEST_F(GameDownloadTest, ReaderHearsEachRowsFileStateAndProgress) {
    add("a.zip");
    auto spoken = [&](CControlUI* control) {
        QAccessibleInterface* accessible =
            control != nullptr ? QAccessible::queryAccessibleInterface(control->GetWidget()) : nullptr;
        return accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : "(nothing)";
    };
    EXPECT_EQ(spoken(&row(0)), "本体，a.zip，准备就绪，0%");
    EXPECT_EQ(spoken(row(0).FindControl("Control")), "任务操作 a.zip");
    EXPECT_EQ(spoken(row(0).FindControl("Progress")), "下载进度 a.zip");

    constexpr std::int64_t MiB = 1 << 20;
    const struct {
        State state;
        const char* name;
    } cases[] = {
        {{kXlDownloading, MiB, MiB / 2, 0.5f, 524288}, "本体，a.zip，下载中，50%"},
        {{kXlDownloading, MiB, 3 * MiB / 4, 0.75f, 524288}, "本体，a.zip，下载中，75%"},
        {{kXlPaused, MiB, 3 * MiB / 4, 0.75f}, "本体，a.zip，已暂停，75%"},
        {{kXlStarting}, "本体，a.zip，正在启动任务，75%"},
        {{kXlFinished, MiB, MiB, 1.0f}, "本体，a.zip，已完成，100%"},
    };
    for (const auto& c : cases) {
        engine.state(1, c.state);
        view().pollTasks();
        EXPECT_EQ(spoken(&row(0)), c.name);
    }

    static QObject* watched = nullptr;
    static int nameChanges = 0;
    add("b.zip", "");
    watched = row(1).GetWidget();
    nameChanges = 0;
    SetAccessibleEventObserver([](QAccessibleEvent* event) {
        nameChanges += event->object() == watched && event->type() == QAccessible::NameChanged ? 1 : 0;
    });
    engine.state(2, {kXlDownloading, MiB, MiB / 4, 0.25f, 1024});
    for (int refresh = 0; refresh < 3; ++refresh) {
        view().pollTasks();
    }
    SetAccessibleEventObserver(nullptr);
    EXPECT_EQ(spoken(&row(1)), "b.zip，下载中，25%");
    EXPECT_EQ(nameChanges, 1);
}

// The row's button says what its menu offers, in the menu's words; a reader hears which file it is for,
// then the same. A refresh that changes nothing is not heard again.
TEST_F(GameDownloadTest, TaskButtonSaysWhatItsMenuOffers) {
    global().settings.maxDownloads = 1;
    add("a.zip");
    add("b.zip");  // waits for a place
    const auto heard = [&](CControlUI* control, QAccessible::Text text) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control->GetWidget());
        return accessible != nullptr ? accessible->text(text).toStdString() : "(nothing)";
    };
    EXPECT_EQ(heard(control(0), QAccessible::Name), "任务操作 a.zip");
    EXPECT_EQ(heard(control(1), QAccessible::Name), "任务操作 b.zip");
    EXPECT_EQ(control(1)->GetToolTip(), "暂停任务或删除任务") << "waiting";
    const struct {
        int status;
        const char* tip;
    } cases[] = {
        {kXlDownloading, "暂停任务或删除任务"},
        {kXlPaused, "启动任务或删除任务"},
        {kXlDownloading, "暂停任务或删除任务"},
        {kXlFinished, "转到文件或删除任务"},
    };
    for (const auto& c : cases) {
        engine.status(1, c.status, 1 << 20, c.status == kXlFinished ? 1.0f : 0.5f);
        view().pollTasks();
        EXPECT_EQ(control(0)->GetToolTip(), c.tip) << c.status;
        EXPECT_EQ(heard(control(0), QAccessible::Description), c.tip) << c.status;
    }

    static QObject* watched = nullptr;
    static int changes = 0;
    watched = control(0)->GetWidget();
    changes = 0;
    SetAccessibleEventObserver([](QAccessibleEvent* event) {
        const bool told =
            event->type() == QAccessible::NameChanged || event->type() == QAccessible::DescriptionChanged;
        changes += event->object() == watched && told ? 1 : 0;
    });
    for (int refresh = 0; refresh < 3; ++refresh) {
        view().pollTasks();
    }
    engine.status(1, kXlPaused, 1 << 20, 0.5f);
    view().pollTasks();
    SetAccessibleEventObserver(nullptr);
    EXPECT_EQ(changes, 1) << "the new offer alone";
    EXPECT_EQ(heard(control(0), QAccessible::Name), "任务操作 a.zip");

    // Its menu is heard under the button's name.
    ASSERT_TRUE(testing_support::click(control(0)));
    ASSERT_NE(openMenu(), nullptr);
    QAccessibleInterface* menu = QAccessible::queryAccessibleInterface(findWindow("menuwnd")->GetWidget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->role(), QAccessible::PopupMenu);
    EXPECT_EQ(menu->text(QAccessible::Name).toStdString(), "任务操作 a.zip");
}

TEST_F(GameDownloadTest, FinishedTaskPlaysTheSoundOnceAndShowsDoneInGold) {
    add("a.zip");
    engine.status(1, kXlFinished, 100, 1.0f);
    // The engine reports the finished status at each poll, so the page has to remember that it has
    // already told the end.
    for (int i = 0; i < 3; ++i) {
        view().pollTasks();
    }
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(rowText(0, "Size"), "已完成");
    // The colour is written as alpha, red, green, blue, with full opacity.
    EXPECT_EQ(dynamic_cast<CLabelUI*>(row(0).FindControl("Size"))->GetTextColor(), 0xFFFFCE47u);
    EXPECT_EQ(progress(0), 100);
}

// What the list notices for the desktop goes there, each once.
TEST_F(GameDownloadTest, FinishedAndFailedTasksPostTheirNoticesOnTheDesktop) {
    add("a.zip", "星海远征 本体");
    add("b.zip", "星海远征 资料片");
    engine.status(1, kXlFinished, 100, 1.0f);
    engine.status(2, kXlFailed, 0, 0, 0, kXlInvalidAddress);
    answerMessages("confirm_btn", 1);
    view().pollTasks();
    view().pollTasks();
    EXPECT_EQ(told().size(), 1u) << "the failure is told in the window as before";
    const std::string folder = saveDir.string();
    EXPECT_EQ(notices.posted, (std::vector<DownloadNotice>{{"下载完成", "星海远征 本体", folder, false},
                                                           {"下载失败",
                                                            std::string("星海远征 资料片\n错误原因：") +
                                                                DownEngine::failureText(kXlInvalidAddress),
                                                            folder, true}}));
}

TEST_F(GameDownloadTest, FailedTaskIsToldOnceKeepsItsRowAndPartAndIsRetriedFromItsMenu) {
    add("a.zip");
    add("b.zip");
    engine.status(1, kXlFailed, 0, 0, 0, kXlInvalidAddress);
    answerMessages("confirm_btn", 1);
    view().pollTasks();
    view().pollTasks();
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0],
              std::string("a.zip") + kDownloadFailedText + DownEngine::failureText(kXlInvalidAddress));
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(rowText(0, "Size"), std::string("下载失败：") + DownEngine::failureText(kXlInvalidAddress));
    EXPECT_EQ(dynamic_cast<CLabelUI*>(row(0).FindControl("Size"))->GetTextColor(), 0xFFFF6B4Au)
        << "a warning";
    EXPECT_EQ(rowText(0, "Speed"), "");
    EXPECT_EQ(engine.calls(kDelete) + engine.calls(kDelTemp), 0);
    EXPECT_TRUE(std::filesystem::exists(saveDir / "a.zip.part"));

    chooseFromMenu("RetryTask", "a.zip");
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(engine.calls(kStart), 3) << "the same task started again";
    EXPECT_EQ(rowText(0, "Size"), "正在启动任务");
    EXPECT_NE(dynamic_cast<CLabelUI*>(row(0).FindControl("Size"))->GetTextColor(), 0xFFFF6B4Au);
}

// A failed task keeps its part until its row is deleted; then the part goes whatever name of the file the
// engine reports: the task's own, and the engine's when that is another plain name.
TEST_F(GameDownloadTest, FailedTaskLeavesNoPartFileOnceDeletedWhateverNameTheEngineReports) {
    const std::string file = "星海 😀.zip";
    struct Case {
        std::u16string reported;
        std::string deleted;
    };
    const Case cases[] = {
        {u"星海 😀.zip", file},
        {u"星海 \xD83D.zip", file},  // the pair's low half lost
        {u"星海 \xDE00.zip", file},  // a low half alone
        {u"\xD83D", file},           // a high half at the end
        {u"../星海 😀.zip", file},    // not a name inside the folder
        {u"", file},
        {u"星海 😀.zip.1", "星海 😀.zip.1"},  // a name of the engine's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(&c - cases));
        add(file);
        const int task = engine.calls(kCreate);
        ASSERT_TRUE(std::filesystem::exists(saveDir / (file + ".part")));
        EngineTaskInfo failed{};
        failed.status = kXlFailed;
        failed.failureCode = kXlInvalidAddress;
        std::copy(c.reported.begin(), c.reported.end(), failed.fileName);
        engine.set(task, &failed);
        const int deletions = engine.calls(kDelTemp);
        answerMessages("confirm_btn", 1);
        view().pollTasks();
        EXPECT_EQ(engine.calls(kDelTemp), deletions);
        EXPECT_TRUE(std::filesystem::exists(saveDir / (file + ".part")));
        view().deleteTask(file);
        const int deleted = c.deleted != file ? 2 : 1;
        ASSERT_EQ(engine.calls(kDelTemp), deletions + deleted);
        EXPECT_EQ(engine.deleted(deletions + 1), (Place{saveDir.string(), file}));
        EXPECT_EQ(engine.deleted(deletions + deleted), (Place{saveDir.string(), c.deleted}));
        EXPECT_FALSE(std::filesystem::exists(saveDir / (file + ".part")));
        EXPECT_EQ(rows(), 0);
        std::filesystem::remove(saveDir / (file + ".part"));
    }
    EXPECT_EQ(told().size(), std::size(cases));
}

// The page for an empty list is chosen by the refresh, so pollTasks comes before each look at
// taskPage.
TEST_F(GameDownloadTest, EmptyListShowsTheEmptyPage) {
    view().pollTasks();
    EXPECT_EQ(taskPage(), 1);
    add("a.zip");
    view().pollTasks();
    EXPECT_EQ(taskPage(), 0);
    view().deleteTask("a.zip");
    EXPECT_EQ(rows(), 0);
    view().pollTasks();
    EXPECT_EQ(taskPage(), 1);
}

// Rows exist as controls near the visible part and are made for other tasks when the list scrolls.
// The test checks that few of them exist, that the scroll range still covers 300 tasks, and that a
// row shows its own task's state after scrolling or after a deletion above it.
TEST_F(GameDownloadTest, AnOrderOfHundredsOfFilesHasRowsOnlyNearTheShownPartOfTheList) {
    global().settings.maxDownloads = 3;
    constexpr int kTasks = 300;
    const auto file = [](int task) { return "part" + std::to_string(task) + ".bin"; };
    for (int task = 0; task < kTasks; ++task) {
        add(file(task));
    }
    ASSERT_EQ(rows(), kTasks);
    // Gives the first row a progress of 50, which the end of the test uses to detect a row that
    // keeps an old task's values.
    engine.status(1, kXlDownloading, 1 << 20, 0.5f, 1 << 20);
    view().pollTasks();
    EXPECT_EQ(rowText(0, "Filename"), file(0));
    EXPECT_EQ(progress(0), 50);

    // A screenful of rows with half a screen above and below, and the scroll range of every task.
    const int rowHeight = row(0).GetFixedHeight();
    ASSERT_GT(rowHeight, 0);
    // One more than the whole rows that fit, for a row that is partly visible.
    const int screenful = list()->GetWidget()->height() / rowHeight + 1;
    // A screen plus half a screen on either side makes two screens of rows; the two extra allow
    // for rows cut at the edges.
    const auto fewRows = [&] { return list()->GetCount() > 0 && list()->GetCount() <= 2 * screenful + 2; };
    EXPECT_TRUE(fewRows()) << list()->GetCount() << " rows for a screen of " << screenful;
    EXPECT_GE(list()->GetContentHeight(), kTasks * rowHeight);
    // A null tile means that the task is listed but has no control at the moment.
    EXPECT_EQ(list()->GetTile(kTasks - 1), nullptr);

    // The last task, paused while its row is far out of view, shows so once scrolled to.
    view().pauseTask(file(kTasks - 1));
    // Reading the text goes through shownRow, which brings the row into view; it had no control a
    // few lines above.
    EXPECT_EQ(rowText(kTasks - 1, "Filename"), file(kTasks - 1));
    EXPECT_EQ(rowText(kTasks - 1, "Size"), "已暂停");
    EXPECT_NE(control(kTasks - 1)->GetNormalImage().find("Resume.png"), std::string::npos);
    EXPECT_EQ(control(kTasks - 1)->GetUserData(), file(kTasks - 1));
    EXPECT_EQ(rowText(kTasks - 2, "Filename"), file(kTasks - 2));
    // The neighbour must not take over the paused text: with a limit of 3, this task is still
    // waiting for its place.
    EXPECT_EQ(rowText(kTasks - 2, "Size"), kWaitingText);
    // The view is at the end of the list now, so the first row has given up its control.
    EXPECT_EQ(list()->GetTile(0), nullptr);
    EXPECT_TRUE(fewRows()) << list()->GetCount() << " rows for a screen of " << screenful;

    // A task deleted above the shown rows moves each of them up by one.
    view().deleteTask(file(0));
    // The indexes below follow from this: the last task moves from 299 to 298, the one before it
    // from 298 to 297, and the second task becomes row 0.
    ASSERT_EQ(rows(), kTasks - 1);
    EXPECT_EQ(rowText(kTasks - 2, "Filename"), file(kTasks - 1));
    EXPECT_EQ(rowText(kTasks - 2, "Size"), "已暂停");
    EXPECT_EQ(control(kTasks - 2)->GetUserData(), file(kTasks - 1));
    EXPECT_EQ(rowText(kTasks - 3, "Filename"), file(kTasks - 2));
    EXPECT_EQ(rowText(0, "Filename"), file(1));
    // The deleted task stood at 50 here; its successor has fetched nothing and must show 0.
    EXPECT_EQ(progress(0), 0);
}

// The commands are called with no pollTasks in between, so they have to go by the status the
// engine reports at that moment, not by what the row last showed.
TEST_F(GameDownloadTest, MenuCommandsActOnlyInTheirStatus) {
    add("a.zip");
    engine.status(1, kXlPaused);
    view().pauseTask("a.zip");
    EXPECT_EQ(engine.calls(kStop), 0);
    view().startTask("a.zip");
    // The first start came from add, so this is the resume.
    EXPECT_EQ(engine.calls(kStart), 2);
    // An unfinished task has no complete file to show, so the call does nothing.
    view().revealFile("a.zip");
    EXPECT_TRUE(revealed.empty());

    engine.status(1, kXlDownloading);
    view().pauseTask("a.zip");
    EXPECT_EQ(engine.calls(kStop), 1);
    view().deleteTask("a.zip");
    // Pausing uses the ordinary stop, while deleting forces the stop first and then removes the
    // temporary files.
    EXPECT_EQ(engine.calls(kForceStop), 1);
    EXPECT_EQ(engine.calls(kDelTemp), 1);
    EXPECT_EQ(rows(), 0);

    add("b.zip");
    // Task 2, although it is the only row: numbers of deleted tasks are not used again.
    engine.status(2, kXlFinished);
    view().revealFile("b.zip");
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "b.zip").string()});
}

// Each row's menu offers what works in its state, and its button's tip says the same. A.zip goes through
// the states the engine reports; b.zip fails, which the list handles once.
TEST_F(GameDownloadTest, TaskMenusOfferWhatTheStatusAllowsAndTheirItemsAct) {
    struct Case {
        int task;
        int status;
        std::vector<std::string> items;
        const char* tip;
    };
    const Case cases[] = {
        {1, kXlDownloading, {"PauseTask", "DeleteTask"}, "暂停任务或删除任务"},
        {1, kXlPaused, {"StartTask", "DeleteTask"}, "启动任务或删除任务"},
        {1, kXlFinished, {"DeleteTask", "SelectTask"}, "转到文件或删除任务"},
        {1, kXlStarting, {"PauseTask", "DeleteTask"}, "暂停任务或删除任务"},
        {1, kXlVerifying, {"PauseTask", "DeleteTask"}, "暂停任务或删除任务"},
        {1, kXlStopping, {"DeleteTask"}, "删除任务"},
        {2, kXlFailed, {"RetryTask", "DeleteTask"}, "重试或删除任务"},
    };
    add("a.zip");
    add("b.zip");
    answerMessages("confirm_btn", 1);  // b.zip's failure
    for (const Case& c : cases) {
        const int index = c.task - 1;
        engine.status(c.task, c.status, 0, 0, 0, c.status == kXlFailed ? kXlNoServer : 0);
        view().pollTasks();
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(control(index)->GetToolTip(), c.tip) << c.status;
        ASSERT_TRUE(testing_support::click(row(index).FindControl("Control")));
        CMenuUI* menu = openMenu();
        ASSERT_NE(menu, nullptr) << c.status;
        std::vector<std::string> items;
        for (int i = 0; i < menu->GetCount(); ++i) {
            items.push_back(menu->GetItemAt(i)->GetName());
            EXPECT_EQ(menu->GetItemAt(i)->GetUserData(), c.task == 1 ? "a.zip" : "b.zip");
            EXPECT_FALSE(dynamic_cast<CMenuElementUI*>(menu->GetItemAt(i))->GetIcon().empty());
        }
        EXPECT_EQ(items, c.items) << c.status;
    }

    // The finished file is shown from its menu, then the task deleted from it.
    engine.status(1, kXlFinished);
    for (const char* item : {"SelectTask", "DeleteTask"}) {
        ASSERT_TRUE(testing_support::click(row(0).FindControl("Control")));
        ASSERT_NE(openMenu(), nullptr);
        ASSERT_TRUE(testing_support::click(openMenu()->FindControl(item))) << item;
        ASSERT_TRUE(flushPostedEvents()) << "the menu's command handled";
    }
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "a.zip").string()});
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(engine.calls(kDelete), 1);
}

TEST_F(GameDownloadTest, GeneralMenuPausesStartsRemovesAndOpensTheFolder) {
    add("a.zip");
    add("b.zip");
    const auto choose = [&](const char* item) {
        ASSERT_TRUE(testing_support::click(findControl(frame, "DownMore")));
        ASSERT_NE(openMenu(), nullptr);
        ASSERT_TRUE(testing_support::click(openMenu()->FindControl(item))) << item;
        ASSERT_TRUE(flushPostedEvents()) << "the menu's command handled";
    };
    choose("PauseAll");
    EXPECT_EQ(engine.calls(kForceStop), 2);
    EXPECT_EQ(rows(), 2);
    engine.status(1, kXlPaused);
    engine.status(2, kXlPaused);
    const int started = engine.calls(kStart);
    choose("StartAll");
    EXPECT_EQ(engine.calls(kStart), started + 2);
    chooseFromMenu("STARTALL");
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(engine.calls(kStart), started + 4) << "the command whatever the case of its name";
    choose("ToOpenDir");
    EXPECT_EQ(opened, std::vector<std::string>{saveDir.string()});
    answerMessages("confirm_btn", 1);
    choose("RemoveAll");
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kDelTemp), 2);
    EXPECT_EQ(engine.calls(kDelete), 2);
    view().pollTasks();
    EXPECT_EQ(taskPage(), 1);
}

// Removing every download costs the unfinished ones what they fetched: the user is asked first, and
// only a yes removes anything. With nothing listed there is nothing to ask about.
TEST_F(GameDownloadTest, RemoveAllAsksFirstAndRemovesOnlyOnConfirm) {
    const auto removeAll = [&] {
        chooseFromMenu("RemoveAll");
        ASSERT_TRUE(flushPostedEvents()) << "the menu's command handled";
    };
    add("a.zip");
    add("b.zip");
    engine.status(1, kXlDownloading);
    engine.status(2, kXlPaused);
    const struct {
        const char* answer;
        int rows;
    } cases[] = {{"cancel_btn", 2}, {kEscape, 2}, {"closebtn", 2}, {"confirm_btn", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        told_.clear();
        answerMessages(c.answer, 1);
        removeAll();
        EXPECT_EQ(told(), std::vector<std::string>{kRemoveAllQuestion});
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(engine.calls(kDelete), 2 - c.rows);
    }
    EXPECT_EQ(engine.calls(kDelTemp), 2);

    told_.clear();
    removeAll();
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(findWindow("msgframe"), nullptr);
}

// Deleting an unfinished download costs what it fetched: the user is asked, naming the download, and
// only a yes deletes. A finished download's file stays, so it goes without a question.
TEST_F(GameDownloadTest, DeletingAnUnfinishedTaskAsksFirstAndAFinishedOneDoesNot) {
    global().settings.maxDownloads = kMostDownloadsAtOnce;
    const struct {
        const char* file;
        const char* displayName;
        int status;
        const char* answer;  // null: no question comes
        bool deleted;
        const char* named;  // the name the question says
    } cases[] = {
        {"a.zip", "本体", kXlDownloading, "confirm_btn", true, "本体"},
        {"b.zip", "补丁", kXlDownloading, "cancel_btn", false, "补丁"},
        {"c.zip", "地图包", kXlPaused, kEscape, false, "地图包"},
        {"d.zip", "修改器", kXlPaused, "closebtn", false, "修改器"},
        {"e.zip", "", kXlPaused, "confirm_btn", true, "e.zip"},
        {"f.zip", "本体", kXlFailed, "cancel_btn", false, "本体"},
        {"g.zip", "本体", kXlFinished, nullptr, true, nullptr},
    };
    int created = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        add(c.file, c.displayName);
        ASSERT_EQ(engine.calls(kCreate), ++created);
        engine.status(created, c.status);
        const int listed = rows();
        const int stopped = engine.calls(kForceStop);
        const int deletedParts = engine.calls(kDelTemp);
        told_.clear();
        if (c.answer != nullptr) {
            answerMessages(c.answer, 1);
        }
        chooseFromMenu("DeleteTask", c.file);
        ASSERT_TRUE(flushPostedEvents()) << "the menu's command handled";
        if (c.answer == nullptr) {
            EXPECT_TRUE(told().empty());
        } else {
            ASSERT_EQ(told().size(), 1u);
            EXPECT_NE(told()[0].find(std::string("“") + c.named + "”"), std::string::npos) << told()[0];
            EXPECT_NE(told()[0].find("已下载的部分将被删除"), std::string::npos) << told()[0];
        }
        EXPECT_EQ(findWindow("msgframe"), nullptr);
        EXPECT_EQ(rows(), c.deleted ? listed - 1 : listed);
        EXPECT_EQ(engine.calls(kDelTemp), deletedParts + (c.deleted ? 1 : 0));
        if (!c.deleted) {
            EXPECT_EQ(engine.calls(kForceStop), stopped) << "a kept download goes on";
        }
    }
}

TEST_F(GameDownloadTest, PageButtonsAreTakenWhateverTheCaseOfTheirNames) {
    struct Case {
        const char* name;
        const char* renamed;
        // The first item of the menu the click opens; none: the click opens the folder.
        const char* firstItem;
    };
    // The folder button comes first, as its case expects no menu window and the later cases open
    // one.
    const Case cases[] = {
        {"ToOpenDir", "toopendir", nullptr},
        {"DownMore", "DOWNMORE", "PauseAll"},
        {"Control", "control", "PauseTask"},
    };
    add("a.zip");
    engine.status(1, kXlDownloading);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renamed);
        // The page's own buttons: the main window has a folder button of the same name.
        CControlUI* button = std::string_view(c.name) == "Control"
                                 ? row(0).FindControl(c.name)
                                 : findControl(frame, "DownloadFrame")->FindControl(c.name);
        ASSERT_NE(button, nullptr);
        // Renamed after it was looked up, so the click arrives under a name that differs from the
        // expected one in case alone.
        button->SetName(c.renamed);
        opened.clear();
        ASSERT_TRUE(testing_support::click(button));
        // Also needed when no menu is expected: it runs the posted click, and until then the
        // folder has not been opened.
        CMenuUI* menu = openMenu();
        if (c.firstItem == nullptr) {
            EXPECT_EQ(opened, std::vector<std::string>{saveDir.string()});
            EXPECT_EQ(menu, nullptr);
        } else {
            EXPECT_TRUE(opened.empty());
            ASSERT_NE(menu, nullptr);
            ASSERT_GT(menu->GetCount(), 0);
            EXPECT_EQ(menu->GetItemAt(0)->GetName(), c.firstItem);
        }
    }
}

TEST_F(GameDownloadTest, MenuCommandsAreTakenWhateverTheCaseOfTheirNames) {
    global().settings.maxDownloads = kMostDownloadsAtOnce;
    struct Case {
        const char* command;
        int status;  // what the task reports when the command arrives
        Call call;   // what the command asks of the engine, once per task it is for
        bool everyTask;
    };
    const Case cases[] = {
        {"pausetask", kXlDownloading, kStop, false}, {"STARTTASK", kXlPaused, kStart, false},
        {"deleteTASK", kXlPaused, kDelTemp, false},  {"Pauseall", kXlDownloading, kForceStop, true},
        {"removeall", kXlPaused, kDelete, true},
    };
    int created = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string file = std::to_string(created) + ".zip";
        add(file);
        ASSERT_EQ(engine.calls(kCreate), ++created);
        engine.status(created, c.status);
        const int expected = engine.calls(c.call) + (c.everyTask ? rows() : 1);
        if (c.call == kDelete || c.call == kDelTemp) {
            answerMessages("confirm_btn", 1);  // deleting what is unfinished is asked first
        }
        chooseFromMenu(c.command, file);
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(engine.calls(c.call), expected);
    }
    EXPECT_EQ(rows(), 0);

    add("done.zip");
    engine.status(engine.calls(kCreate), kXlFinished);
    chooseFromMenu("selectTask", "done.zip");
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "done.zip").string()});
}

// A menu stays open while the main window closes: what is chosen then is for a window that is gone.
TEST_F(GameDownloadTest, MenuCommandForAMainWindowThatIsGoneDoesNothing) {
    add("done.zip");
    engine.status(1, kXlFinished);
    const auto handle = MainWindowMenuCommands();
    frame->DestroyWindow();
    handle(MenuCmd{"SelectTask", "done.zip", "", false});
    EXPECT_TRUE(revealed.empty());
}

TEST_F(GameDownloadTest, CompletionSoundIsTheSkinsOwnCopiedIntoTheCache) {
    // The skin's own bytes are the reference, so the test holds for whatever sound the skin
    // carries.
    const std::optional<std::string> skinSound =
        CPaintManagerUI::LoadResource("Sounds/download-complete.wav");
    ASSERT_TRUE(skinSound.has_value());
    const std::filesystem::path file = CompletionSoundFile();
    EXPECT_EQ(file, home.path() / ".cache" / "Tavrinel2" / "Sounds" / "download-complete.wav");
    EXPECT_EQ(testing_support::readFile(file), *skinSound);
    // A sound left by an older skin is replaced.
    testing_support::writeFile(file, "RIFF old");
    // An existing file is not enough to be used: its contents have to match the skin's sound, or
    // it is written again.
    EXPECT_EQ(CompletionSoundFile(), file);
    EXPECT_EQ(testing_support::readFile(file), *skinSound);
}

TEST_F(GameDownloadTest, WithoutKeepingDownloadsClosingStopsEveryTaskAndDeletesItsTemporaryFiles) {
    global().settings.keepDownloads = 0;
    // A list an earlier session kept is not brought back later either.
    testing_support::writeFile(savedList(), R"({"downloads":[]})");
    add("a.zip");
    add("b.zip");
    // Pausing first shows that the close stops the tasks once more: two forced stops here and two
    // at the close make the four expected below.
    view().pauseAll();
    EXPECT_EQ(engine.calls(kForceStop), 2);
    EXPECT_EQ(rows(), 2);
    CFrameWnd::Destroy();
    frame = nullptr;
    EXPECT_EQ(engine.calls(kForceStop), 4);
    // Contrast with keeping downloads, where the part files of unfinished tasks must stay for a
    // later resume.
    EXPECT_EQ(engine.calls(kDelTemp), 2);
    EXPECT_EQ(engine.calls(kDelete), 2);
    EXPECT_FALSE(std::filesystem::exists(saveDir / "a.zip.part"));
    EXPECT_FALSE(std::filesystem::exists(saveDir / "b.zip.part"));
    // The list file was written by the test before any task was added, so closing must delete a
    // list it finds, not merely write none.
    EXPECT_FALSE(std::filesystem::exists(savedList()));

    frame = openFrame();
    // A second window shows that nothing brings the rows back.
    EXPECT_EQ(rows(), 0);
}

// After a restart what was downloading goes on by itself from its part, what was paused waits for the
// user, and a download that failed keeps its part and comes back paused.
TEST_F(GameDownloadTest, UnfinishedRowsSurviveARestartGoingOnOrPausedWithTheirProgress) {
    constexpr std::int64_t MiB = 1 << 20;
    global().settings.maxDownloads = 4;
    for (const char* file : {"a.zip", "b.zip", "c.zip", "d.zip"}) {
        add(file);
    }
    const std::string startedA = rowText(0, "Start");
    engine.state(1, {kXlDownloading, 30 * MiB, 10 * MiB, 0.3334f, 524288});
    engine.state(2, {kXlPaused, 10 * MiB, MiB, 0.1f});
    engine.state(3, {kXlFinished, MiB, MiB, 1.0f});
    // Failed after the last poll: its part stays all the same.
    engine.state(4, {.status = kXlFailed, .failure = kXlNoServer});
    CFrameWnd::Destroy();
    frame = nullptr;
    EXPECT_EQ(engine.calls(kForceStop), 4);
    EXPECT_EQ(engine.calls(kDelete), 4);
    ASSERT_EQ(engine.calls(kDelTemp), 1);
    EXPECT_EQ(engine.deleted(1).file, "c.zip");
    for (const char* part : {"a.zip.part", "b.zip.part", "d.zip.part"}) {
        EXPECT_TRUE(std::filesystem::exists(saveDir / part)) << part;
    }
    ASSERT_TRUE(std::filesystem::exists(savedList()));

    // The next start: the engine finds what the stopped tasks left and reports them paused.
    engine.reset();
    engine.state(1, {kXlPaused, 30 * MiB, 10 * MiB, 0.3334f});
    engine.state(2, {kXlPaused, 10 * MiB, MiB, 0.1f});
    engine.state(3, {kXlPaused, 5 * MiB, MiB, 0.2f});
    global().settings.saveDir = (home.path() / "Elsewhere").string();
    frame = openFrame();
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(rowText(0, "Filename"), "a.zip");
    EXPECT_EQ(rowText(1, "Filename"), "b.zip");
    EXPECT_EQ(rowText(2, "Filename"), "d.zip");
    EXPECT_EQ(rowText(0, "Start"), startedA);
    EXPECT_EQ(rowText(0, "Size"), kWaitingText);
    EXPECT_EQ(progress(0), 33);
    EXPECT_EQ(rowText(1, "Size"), "已暂停 · 1.00MB/10.00MB");
    EXPECT_EQ(rowText(2, "Size"), "已暂停 · 1.00MB/5.00MB");
    EXPECT_EQ(rowText(1, "Speed"), "");
    EXPECT_NE(control(1)->GetNormalImage().find("Resume.png"), std::string::npos);
    // Each in the folder it was started in, not the one the settings name now; none started yet.
    EXPECT_EQ(engine.created(1), (Place{saveDir.string(), "a.zip"}));
    EXPECT_EQ(engine.created(2), (Place{saveDir.string(), "b.zip"}));
    EXPECT_EQ(engine.calls(kStart), 0);

    view().pollTasks();
    EXPECT_EQ(engine.startOrder(), std::vector<int>{1}) << "what was downloading goes on by itself";
    view().startTask("b.zip");
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2}));
    engine.state(1, {kXlFinished, 30 * MiB, 30 * MiB, 1.0f});
    engine.state(2, {kXlFinished, 10 * MiB, 10 * MiB, 1.0f});
    view().pollTasks();
    EXPECT_EQ(rowText(0, "Size"), "已完成");
    EXPECT_EQ(rowText(1, "Size"), "已完成");
    EXPECT_EQ(sounds, 2);

    // Finished, they are not kept again; the paused one is.
    CFrameWnd::Destroy();
    frame = nullptr;
    const std::vector<SavedDownload> kept = keptDownloads();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].fileName, "d.zip");
    EXPECT_FALSE(kept[0].waiting);
}

// Written whenever the unfinished rows change, the list brings them back after a crash too.
TEST_F(GameDownloadTest, KeptListFollowsTheUnfinishedRowsWithoutWaitingForTheExit) {
    auto keptFiles = [&] {
        std::vector<std::string> names;
        for (const SavedDownload& saved : keptDownloads()) {
            names.push_back(saved.fileName);
        }
        return names;
    };
    add("a.zip");
    add("b.zip");
    add("c.zip");
    view().pollTasks();
    EXPECT_EQ(keptFiles(), (std::vector<std::string>{"a.zip", "b.zip", "c.zip"}));

    engine.state(1, {kXlFinished, 1 << 20, 1 << 20, 1.0f});
    view().pollTasks();
    view().deleteTask("b.zip");
    EXPECT_EQ(keptFiles(), (std::vector<std::string>{"c.zip"}));

    global().settings.keepDownloads = 0;
    add("d.zip");
    view().pollTasks();
    EXPECT_EQ(keptFiles(), (std::vector<std::string>{"c.zip"}))
        << "nothing more is kept for a user who does not keep downloads";
}

TEST_F(GameDownloadTest, OnlyUsableEntriesOfTheSavedListComeBack) {
    const std::filesystem::path other = home.path() / "Other";
    testing_support::writeFile(saveDir / "done.zip", "finished while the client was closed");
    testing_support::writeFile(other / "notes.txt.part", "not a download's");
    const auto entry = [](const std::string& file, const std::string& folder) {
        return R"({"gameId":11,"versionId":101,"displayName":"本体","fileName":")" + file +
               R"(","downloadUrl":"https://files.test/x","saveDir":")" + folder +
               R"(","startedAt":"2026-01-02 03:04:05","waiting":true})";
    };
    // Written while the client is closed, as it would be by an earlier session.
    CFrameWnd::Destroy();
    testing_support::writeFile(
        savedList(),
        "{\"downloads\":[" + entry("ok.zip", saveDir.string()) + "," + entry("../up.zip", saveDir.string()) +
            "," + entry("rel.zip", "relative/folder") + "," + entry("done.zip", saveDir.string()) + "," +
            entry("notes.txt", other.string()) + "," + R"({"gameId":"abc","fileName":"bad.zip"},)" +
            entry("ok.zip", saveDir.string()) + "]}");
    frame = openFrame();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(rowText(0, "Filename"), "ok.zip");
    EXPECT_EQ(rowText(0, "Start"), "2026-01-02 03:04:05");
    EXPECT_EQ(engine.calls(kCreate), 1);
    EXPECT_EQ(engine.created(1), (Place{saveDir.string(), "ok.zip"}));
    // A folder the user never chose is not one to download or delete in.
    view().pollTasks();
    view().removeAll();
    EXPECT_EQ(testing_support::readFile(other / "notes.txt.part"), "not a download's");
}

TEST_F(GameDownloadTest, EngineThatFailsToStartCostsNoKeptDownload) {
    const std::string kept =
        R"({"downloads":[{"gameId":11,"versionId":101,"displayName":"本体","fileName":"a.zip",)"
        R"("downloadUrl":"https://files.test/a.zip","saveDir":")" +
        saveDir.string() + R"(","startedAt":"2026-01-02 03:04:05"}]})";
    CFrameWnd::Destroy();
    testing_support::writeFile(savedList(), kept);
    SetEngineBinding(std::make_unique<DownEngine::CDownWrapper>(home.path() / "no-engine.so"));
    answerMessages("confirm_btn", 1);
    frame = openFrame();
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWindow(); })) << "the window closes after telling the user";
    CFrameWnd::Destroy();
    frame = nullptr;
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(testing_support::readFile(savedList()), kept) << "the next start may bring them back";
}

TEST_F(GameDownloadTest, TaskKeepsTheFolderItWasCreatedWith) {
    add("a.zip");
    add("b.zip");
    add("c.zip");
    ASSERT_TRUE(std::filesystem::exists(saveDir / "a.zip.part"));
    const std::filesystem::path moved = home.path() / "Moved";
    std::filesystem::create_directories(moved);
    global().settings.saveDir = moved.string();

    // A failed row deleted after the folder changed deletes the part file where it is, and nothing is left
    // anywhere.
    engine.state(1, {.status = kXlFailed, .failure = kXlNoServer});
    answerMessages("confirm_btn", 1);
    view().pollTasks();
    view().deleteTask("a.zip");
    ASSERT_EQ(engine.calls(kDelTemp), 1);
    EXPECT_EQ(engine.deleted(1), (Place{saveDir.string(), "a.zip"}));
    EXPECT_FALSE(std::filesystem::exists(saveDir / "a.zip.part"));
    EXPECT_FALSE(std::filesystem::exists(moved / "a.zip.part"));

    // Deleting, and showing a finished file, look in the task's folder too.
    view().deleteTask("b.zip");
    EXPECT_EQ(engine.deleted(2), (Place{saveDir.string(), "b.zip"}));
    EXPECT_FALSE(std::filesystem::exists(saveDir / "b.zip.part"));
    engine.state(3, {kXlFinished, 1, 1, 1.0f});
    view().revealFile("c.zip");
    EXPECT_EQ(revealed, std::vector<std::string>{(saveDir / "c.zip").string()});
}

TEST_F(GameDownloadTest, FullDiskIsToldOnceEachTimeAndTheRowStaysPausedAndResumable) {
    constexpr std::int64_t GiB = std::int64_t{1} << 30;
    add("a.zip");
    const State full{.status = kXlPaused,
                     .size = 3 * GiB,
                     .done = GiB,
                     .progress = 0.3334f,
                     .pauseReason = kXlPausedDiskFull};
    engine.state(1, full);
    answerMessages("confirm_btn", 2);
    view().pollTasks();
    view().pollTasks();
    ASSERT_EQ(told().size(), 1u);
    for (const std::string& part : {std::string("a.zip"), saveDir.string(), std::string("还需 2.00 GB")}) {
        EXPECT_NE(told()[0].find(part), std::string::npos) << part;
    }
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(rowText(0, "Size"), "磁盘空间不足，已暂停 · 1024.00MB/3072.00MB");
    EXPECT_EQ(rowText(0, "Speed"), "");
    EXPECT_EQ(progress(0), 33);
    EXPECT_EQ(engine.calls(kDelTemp), 0);

    // Resumed after space was freed, it fills the disk again: told again.
    engine.state(1, {kXlDownloading, 3 * GiB, GiB, 0.3334f, 1 << 20});
    view().pollTasks();
    engine.state(1, full);
    view().pollTasks();
    EXPECT_EQ(told().size(), 2u);

    // With what is left small enough for the disk, the menu's start continues it.
    engine.state(1, {.status = kXlPaused, .size = GiB + 4096, .done = GiB, .pauseReason = kXlPausedDiskFull});
    view().startTask("a.zip");
    EXPECT_EQ(engine.calls(kStart), 2);
    EXPECT_EQ(told().size(), 2u);
}

TEST_F(GameDownloadTest, NotEnoughSpaceForWhatIsLeftIsToldInsteadOfStarting) {
    // More than any disk has.
    const State huge{.status = kXlPaused, .size = std::int64_t{1} << 60};
    add("a.zip");
    engine.state(1, huge);
    answerMessages("confirm_btn", 2);
    view().startTask("a.zip");
    EXPECT_EQ(engine.calls(kStart), 1);
    ASSERT_EQ(told().size(), 1u);
    EXPECT_NE(told()[0].find("a.zip"), std::string::npos);

    // A new task that finds what an earlier one left knows its size before it starts: listed paused.
    engine.state(2, huge);
    add("b.zip");
    EXPECT_EQ(engine.calls(kStart), 1);
    ASSERT_EQ(told().size(), 2u);
    EXPECT_NE(told()[1].find("b.zip"), std::string::npos);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(rowText(1, "Size").rfind("已暂停", 0), 0u);
    EXPECT_NE(control(1)->GetNormalImage().find("Resume.png"), std::string::npos);
}

TEST_F(GameDownloadTest, FileThatAnotherDownloadHasIsToldAndGetsNoRowNorLosesItsFile) {
    testing_support::writeFile(saveDir / "a.zip.part", "the other download's bytes");
    engine.failStartWith(kXlFileInUse);
    answerMessages("confirm_btn", 2);
    add("a.zip");
    ASSERT_EQ(told().size(), 1u);
    EXPECT_EQ(told()[0], std::string("a.zip") + kFileInUseText);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kDelete), 1);
    EXPECT_EQ(engine.calls(kDelTemp), 0);
    EXPECT_TRUE(std::filesystem::exists(saveDir / "a.zip.part"));

    // Taken by another download while paused here: the resume is refused and the row goes.
    engine.failStart(0);
    add("b.zip");
    engine.state(2, {kXlPaused});
    engine.failStartWith(kXlFileInUse);
    view().startTask("b.zip");
    ASSERT_EQ(told().size(), 2u);
    EXPECT_EQ(told()[1], std::string("b.zip") + kFileInUseText);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(engine.calls(kDelTemp), 0);
    EXPECT_TRUE(std::filesystem::exists(saveDir / "b.zip.part"));
}

TEST_F(GameDownloadTest, QueueOfTenRunsThreeAtOnceStartsThemInOrderAndFinishesAll) {
    EXPECT_EQ(global().settings.maxDownloads, 3u) << "the default";
    for (int i = 1; i <= 10; ++i) {
        add("f" + std::to_string(i) + ".zip");
    }
    ASSERT_EQ(rows(), 10);
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3}));
    for (int row = 0; row < 10; ++row) {
        // Both sides are truth values: rows 0 to 2 must not show the waiting text, and rows 3 to 9
        // must.
        EXPECT_EQ(rowText(row, "Size") == kWaitingText, row >= 3) << row;
    }
    // To the user a waiting task is under way, so its button offers to pause it.
    EXPECT_NE(control(5)->GetNormalImage().find("Pause.png"), std::string::npos);

    // The last started ends first, sometimes two at once: the next to start is always the first waiting.
    std::vector<int> running = {1, 2, 3};
    int finished = 0;
    for (int round = 0; !running.empty(); ++round) {
        // Rounds 2, 5 and 8 end two tasks if that many run, so that two places come free in one
        // refresh.
        const int ending = round % 3 == 2 && running.size() >= 2 ? 2 : 1;
        for (int i = 0; i < ending; ++i) {
            engine.state(running.back(), {kXlFinished, 1 << 20, 1 << 20, 1.0f});
            running.pop_back();
            ++finished;
        }
        view().pollTasks();
        const std::vector<int> started = engine.startOrder();
        // Entries of the start order beyond those finished or still running are new. In round 2,
        // tasks 5 and 2 end, leaving 1 running and 4 finished, so reading begins at index 5 and
        // finds tasks 6 and 7.
        for (size_t i = running.size() + finished; i < started.size(); ++i) {
            running.push_back(started[i]);
        }
        ASSERT_LE(started.size() - static_cast<size_t>(finished), 3u) << "round " << round;
        // The places are filled as long as tasks wait: with 8 finished there are 2 left to run,
        // not 3.
        EXPECT_EQ(running.size(), std::min<size_t>(3, 10 - finished)) << "round " << round;
    }
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    // Ten starts for ten tasks, so none was started twice.
    EXPECT_EQ(engine.calls(kStart), 10);
    for (int row = 0; row < 10; ++row) {
        EXPECT_EQ(rowText(row, "Size"), "已完成") << row;
    }
    EXPECT_EQ(sounds, 10);
}

// Between the list's refreshes a place that frees is filled at once: 200 small files would otherwise
// wait half a second for each place.
TEST_F(GameDownloadTest, APlaceThatFreesIsFilledBeforeTheNextRefresh) {
    for (const char* file : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip"}) {
        add(file);
    }
    EXPECT_TRUE(view().hasWaiting());
    EXPECT_TRUE(view().startWaiting()) << "no place is free yet";
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3}));

    engine.state(2, {kXlFinished, 1, 1, 1.0f});
    EXPECT_TRUE(view().startWaiting());
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(rowText(1, "Size"), "准备就绪") << "the finished row waits for the refresh";
    EXPECT_EQ(sounds, 0);
    engine.state(1, {.status = kXlFailed, .failure = kXlNoServer});
    EXPECT_FALSE(view().startWaiting()) << "none waits any more";
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_FALSE(view().hasWaiting());

    // The refresh then tells the ends as ever.
    answerMessages("confirm_btn", 1);
    view().pollTasks();
    EXPECT_EQ(sounds, 1);
    EXPECT_EQ(told().size(), 1u);

    // With the main window's timers running, a waiting task starts without anyone refreshing.
    add("f.zip");
    EXPECT_EQ(rowText(rows() - 1, "Size"), kWaitingText);
    engine.state(3, {kXlFinished, 1, 1, 1.0f});
    EXPECT_TRUE(waitUntil([&] { return engine.startOrder().size() == 6; }));
}

TEST_F(GameDownloadTest, FinishedFailedOrPausedTasksLeaveTheirPlaceToTheNextWaiting) {
    // With a single place, whether the second task starts shows directly whether the first has
    // given its place up.
    global().settings.maxDownloads = 1;
    const struct {
        const char* what;
        State state;
    } cases[] = {
        {"finished", {kXlFinished, 1 << 20, 1 << 20, 1.0f}},
        {"failed", {.status = kXlFailed, .failure = kXlNoServer}},
        {"paused", {kXlPaused, 1 << 20, 1 << 19, 0.5f}},
        {"paused for a full disk", {.status = kXlPaused, .size = 1 << 20, .pauseReason = kXlPausedDiskFull}},
        {"still running", {kXlDownloading, 1 << 20, 1 << 19, 0.5f, 1 << 16}},
        {"stopping", {kXlStopping}},
    };
    int task = 0;
    for (const auto& c : cases) {
        // A task that is stopping still counts as running, so its place must not be given away
        // yet.
        const bool frees = c.state.status != kXlDownloading && c.state.status != kXlStopping;
        // Called directly, removeAll asks no question, so no answer is registered for it; the menu
        // command does the asking.
        view().removeAll();
        add("first.zip");
        add("second.zip");
        // Two tasks are created per round and the numbers go on: 1 and 2, then 3 and 4.
        const int first = ++task;
        const int second = ++task;
        EXPECT_EQ(rowText(1, "Size"), kWaitingText) << c.what;
        engine.state(first, c.state);
        // A failure and a full disk each raise a message box; the other states raise none.
        answerMessages("confirm_btn", c.state.status == kXlFailed || c.state.pauseReason != 0 ? 1 : 0);
        view().pollTasks();
        const std::vector<int> started = engine.startOrder();
        EXPECT_EQ(std::count(started.begin(), started.end(), second), frees ? 1 : 0) << c.what;
        // The second task is read as the last row, because a failed first task loses its row and
        // the second moves up to 0.
        EXPECT_EQ(rowText(rows() - 1, "Size") == kWaitingText, !frees) << c.what;
    }
}

TEST_F(GameDownloadTest, WaitingRowsPauseAndDeleteWithoutStartingAndAResumedOneWaitsAtTheEnd) {
    for (const char* file : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip", "f.zip"}) {
        add(file);
    }
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3}));

    // The menu of a waiting row offers to pause it or delete it.
    ASSERT_TRUE(testing_support::click(row(3).FindControl("Control")));
    CMenuUI* menu = openMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<std::string> items;
    for (int i = 0; i < menu->GetCount(); ++i) {
        items.push_back(menu->GetItemAt(i)->GetName());
    }
    // The same items as for a running task, although the engine has not started this one.
    EXPECT_EQ(items, (std::vector<std::string>{"PauseTask", "DeleteTask"}));
    ASSERT_TRUE(testing_support::click(menu->FindControl("PauseTask")));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(rowText(3, "Size"), "已暂停");
    EXPECT_NE(control(3)->GetNormalImage().find("Resume.png"), std::string::npos);

    view().deleteTask("e.zip");
    ASSERT_EQ(rows(), 5);
    EXPECT_EQ(rowText(4, "Filename"), "f.zip");
    // Pausing or deleting a waiting task is settled in the list alone, without a stop call for a
    // task that does not run.
    EXPECT_EQ(engine.calls(kStop) + engine.calls(kForceStop), 0) << "neither was ever started";
    EXPECT_EQ(engine.calls(kDelete), 1);

    // A place frees: the paused and the deleted rows are passed over.
    engine.state(1, {kXlFinished, 1, 1, 1.0f});
    view().pollTasks();
    // The place of task 1 goes to task 6: 4 is paused and 5 is deleted.
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 6}));
    EXPECT_EQ(rowText(3, "Size"), "已暂停") << "a paused waiting row stays paused";

    // Resumed with no place free, d waits behind those already waiting; a new task waits behind d.
    view().startTask("d.zip");
    EXPECT_EQ(rowText(3, "Size"), kWaitingText);
    add("g.zip");
    // The rows are now a, b, c, d, f and g. A row keeps its position in the list, while its turn
    // depends on when it began to wait.
    EXPECT_EQ(rowText(5, "Size"), kWaitingText);
    engine.state(2, {kXlFinished, 1, 1, 1.0f});
    view().pollTasks();
    engine.state(3, {kXlFinished, 1, 1, 1.0f});
    view().pollTasks();
    // The places of tasks 2 and 3 go to d, which is task 4, and then to g, which is task 7.
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 6, 4, 7}));

    // Pausing all holds the waiting rows too: none takes the places the paused ones leave.
    add("h.zip");
    add("i.zip");
    // Tasks 4, 6 and 7 are running and h and i wait, so pausing has to reach both kinds.
    view().pauseAll();
    for (const int task : {4, 6, 7}) {
        engine.state(task, {kXlPaused});
    }
    view().pollTasks();
    // Three places are free now, and still nothing starts, because h and i were paused along with
    // the rest.
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 6, 4, 7}));
    EXPECT_EQ(rowText(6, "Size"), "已暂停");
    EXPECT_EQ(rowText(7, "Size"), "已暂停");
    view().startTask("i.zip");
    // i is task 9 and starts at once; h, ahead of it in the list, stays paused.
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 6, 4, 7, 9}));
}

TEST_F(GameDownloadTest, ARaisedLimitStartsMoreAndALoweredOneSendsTheLatestStartedBackToWait) {
    for (int i = 1; i <= 6; ++i) {
        add("f" + std::to_string(i) + ".zip");
    }
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3}));
    global().settings.maxDownloads = 5;
    view().pollTasks();
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 4, 5}));

    // Lowered to one while the first finishes: the three started last go back to wait with their parts,
    // ahead of the sixth, and go on first.
    global().settings.maxDownloads = 1;
    engine.state(1, {kXlFinished, 1, 1, 1.0f});
    view().pollTasks();
    EXPECT_EQ(engine.calls(kStop), 3);
    EXPECT_EQ(engine.calls(kForceStop) + engine.calls(kDelTemp), 0);
    for (int row = 2; row < 6; ++row) {
        EXPECT_EQ(rowText(row, "Size"), kWaitingText) << row;
    }
    engine.state(2, {kXlFinished, 1, 1, 1.0f});
    view().pollTasks();
    EXPECT_EQ(engine.calls(kStart), 6);
    EXPECT_EQ(rowText(2, "Size"), "正在启动任务") << "the first sent back goes on first";
    for (int row = 3; row < 6; ++row) {
        EXPECT_EQ(rowText(row, "Size"), kWaitingText) << row;
    }
}

// After a restart what ran or waited goes on by itself in the order of the list; what the user paused
// stays paused, and once started waits behind the others.
TEST_F(GameDownloadTest, RowsThatRanOrWaitedGoOnAfterARestartAndPausedOnesStayPaused) {
    for (const char* file : {"a.zip", "b.zip", "c.zip", "d.zip", "e.zip", "f.zip"}) {
        add(file);
    }
    view().pauseTask("e.zip");
    CFrameWnd::Destroy();
    frame = nullptr;

    engine.reset();
    frame = openFrame();
    ASSERT_EQ(rows(), 6);
    const std::vector<std::string> sizes = {kWaitingText, kWaitingText, kWaitingText,
                                            kWaitingText, "已暂停",     kWaitingText};
    for (int row = 0; row < 6; ++row) {
        EXPECT_EQ(rowText(row, "Size"), sizes[row]) << row;
    }
    EXPECT_EQ(engine.calls(kStart), 0);
    view().pollTasks();
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3}));
    view().startTask("e.zip");
    EXPECT_EQ(rowText(4, "Size"), kWaitingText);
    for (int task = 1; task <= 3; ++task) {
        engine.state(task, {kXlFinished, 1, 1, 1.0f});
        view().pollTasks();
    }
    EXPECT_EQ(engine.startOrder(), (std::vector<int>{1, 2, 3, 4, 6, 5}));
}

// What the list tells the user waits until the list's call has returned, and comes one message at a
// time in the order told, a message told while another is up included.
TEST_F(GameDownloadTest, MessagesComeAfterTheRefreshOneAtATimeInTheirOrder) {
    for (const char* file : {"a.zip", "b.zip", "c.zip"}) {
        add(file);
    }
    engine.status(1, kXlFailed, 0, 0, 0, kXlInvalidAddress);
    engine.status(2, kXlFailed, 0, 0, 0, kXlInvalidAddress);
    const auto openMessages = [] {
        const std::vector<CWindowWnd*> windows = CWindowWnd::AllWindows();
        return std::count_if(windows.begin(), windows.end(),
                             [](CWindowWnd* window) { return window->GetWindowName() == "msgframe"; });
    };
    long mostOpen = 0;
    const auto answer = [&](CWindowWnd* message) {
        mostOpen = std::max(mostOpen, openMessages());
        told_.push_back(textOf(findControl(message, "Output")));
        testing_support::click(findControl(message, "confirm_btn"));
    };
    watch.onWindow("msgframe", [&](CWindowWnd* message) {
        // A refresh while the first message is up finds another failure.
        engine.status(3, kXlFailed, 0, 0, 0, kXlInvalidAddress);
        view().pollTasks();
        processEvents(std::chrono::milliseconds(100));
        answer(message);
        watch.onWindow("msgframe", answer);
        watch.onWindow("msgframe", answer);
    });
    view().pollTasks();
    EXPECT_TRUE(told_.empty()) << "nothing is shown while the refresh runs";
    EXPECT_EQ(openMessages(), 0);
    ASSERT_TRUE(waitUntil([&] { return told_.size() == 3u; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(told_[i].rfind(std::string(1, static_cast<char>('a' + i)) + ".zip", 0), 0u) << told_[i];
    }
    EXPECT_EQ(mostOpen, 1) << "one message at a time";
    EXPECT_EQ(rows(), 3) << "failed rows stay";
}

TEST_F(GameDownloadTest, AMainWindowClosedWhileAMessageIsUpIsToldNothingMore) {
    add("a.zip");
    add("b.zip");
    engine.status(1, kXlFailed, 0, 0, 0, kXlInvalidAddress);
    engine.status(2, kXlFailed, 0, 0, 0, kXlInvalidAddress);
    int shown = 0;
    watch.onWindow("msgframe", [&](CWindowWnd*) {
        ++shown;
        CFrameWnd::Destroy();
        frame = nullptr;
    });
    view().pollTasks();
    ASSERT_TRUE(waitUntil([&] { return shown == 1; }));
    ASSERT_TRUE(flushPostedEvents());
    processEvents(std::chrono::milliseconds(200));
    EXPECT_EQ(findWindow("msgframe"), nullptr);
    EXPECT_EQ(shown, 1);
}

// An address the file host refuses (a signed one expired overnight) is asked of the store again for the
// task's order, without the user; the task goes on with the fresh one, or fails keeping its part when the
// store no longer lists the file.
TEST_F(GameDownloadTest, ARefusedAddressIsRenewedFromTheStoreWithoutTheUser) {
    const std::string fresh = "https://files.test/a.zip?token=fresh";
    const auto files = [](const std::string& list) {
        return jsonReply(R"({"code":200,"message":"ok","data":{"status":1,"id":11,"version":101,"files":[)" +
                         list + "]}}");
    };
    const struct {
        const char* what;
        Reply reply;
        const char* size;
        int created;
    } cases[] = {
        {"listed", files(R"({"name":"本体","url":")" + fresh + R"(","file":"a.zip"})"), "正在启动任务", 2},
        {"no longer listed", files(R"({"name":"其他","url":"https://files.test/b","file":"b.zip"})"),
         "下载失败：下载地址已失效", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        view().removeAll();
        engine.reset();
        told_.clear();
        server.reply("/game/v2/download", c.reply);
        view().addTask({11, 101, "本体", "a.zip", "https://files.test/a.zip?token=old", "O7"});
        engine.status(1, kXlFailed, 0, 0, 0, kXlAddressRefused);
        answerMessages("confirm_btn", c.created == 1 ? 1 : 0);
        view().pollTasks();
        EXPECT_EQ(rowText(0, "Size"), "正在更新下载地址");
        ASSERT_TRUE(waitUntil([&] { return rowText(0, "Size") != "正在更新下载地址"; }));
        EXPECT_EQ(rowText(0, "Size"), c.size);
        EXPECT_EQ(engine.calls(kCreate), c.created);
        EXPECT_EQ(engine.calls(kDelTemp), 0) << "the part stays";
        EXPECT_EQ(told().size(), c.created == 1 ? 1u : 0u);
        const std::vector<SavedDownload> kept = keptDownloads();
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(kept[0].downloadUrl, c.created == 2 ? fresh : "https://files.test/a.zip?token=old");
        EXPECT_EQ(kept[0].orderNo, "O7");
    }
    const auto asked = server.requestsTo("/game/v2/download");
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].body.rfind("order=O7&hwid=", 0), 0u) << asked[0].body;
}

// A row whose address is being renewed offers what works then: pausing it, which keeps it paused once the
// fresh address comes, or deleting it; started again from its menu, it goes on.
TEST_F(GameDownloadTest, ARenewingRowOffersPauseOrDeleteAndOnePausedStaysPausedWithItsFreshAddress) {
    Gate answer;
    const struct OpenAtTheEnd {
        Gate& gate;
        ~OpenAtTheEnd() { gate.open(); }
    } release{answer};
    server.handle("/game/v2/download", [&](const testing_support::ReceivedRequest&) {
        answer.wait();
        return jsonReply(R"({"code":200,"message":"ok","data":{"status":1,"id":11,"version":101,"files":[)"
                         R"({"name":"本体","url":"https://files.test/a.zip?token=fresh","file":"a.zip"}]}})");
    });
    const auto menuItems = [&] {
        std::vector<std::string> items;
        EXPECT_TRUE(testing_support::click(row(0).FindControl("Control")));
        if (CMenuUI* menu = openMenu()) {
            for (int i = 0; i < menu->GetCount(); ++i) {
                items.push_back(menu->GetItemAt(i)->GetName());
            }
        }
        return items;
    };
    const auto choose = [&](const char* item) {
        ASSERT_TRUE(testing_support::click(row(0).FindControl("Control")));
        ASSERT_NE(openMenu(), nullptr);
        ASSERT_TRUE(testing_support::click(openMenu()->FindControl(item))) << item;
        ASSERT_TRUE(flushPostedEvents()) << "the menu's command handled";
    };
    view().addTask({11, 101, "本体", "a.zip", "https://files.test/a.zip?token=old", "O7", ""});
    engine.status(1, kXlFailed, 0, 0, 0, kXlAddressRefused);
    view().pollTasks();
    ASSERT_EQ(rowText(0, "Size"), "正在更新下载地址");
    EXPECT_EQ(control(0)->GetToolTip(), "暂停任务或删除任务");
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"PauseTask", "DeleteTask"}));

    choose("PauseTask");
    EXPECT_EQ(rowText(0, "Size"), "已暂停");
    EXPECT_EQ(control(0)->GetToolTip(), "启动任务或删除任务");
    EXPECT_EQ(menuItems(), (std::vector<std::string>{"StartTask", "DeleteTask"}));
    answer.open();
    ASSERT_TRUE(waitUntil([&] { return engine.calls(kCreate) == 2; })) << "the fresh address came";
    view().pollTasks();
    EXPECT_EQ(engine.calls(kStart), 1) << "not started by itself";
    EXPECT_EQ(rowText(0, "Size"), "已暂停");

    choose("StartTask");
    EXPECT_EQ(engine.calls(kStart), 2);
    EXPECT_EQ(rowText(0, "Size"), "正在启动任务");
}

// Windows that hold all week, whatever the time the test runs at.
constexpr ScheduleWindow kLimitAllWeek{0b1111111, 0, 0, ScheduleMode::Limit, 200};
constexpr ScheduleWindow kPauseAllWeek{0b1111111, 0, 0, ScheduleMode::Pause, 0};

// Beside the page's title the page says what the schedule holds, and only while it holds something.
TEST_F(GameDownloadTest, ThePageSaysWhatTheScheduleHoldsAndItsPauseKeepsNewDownloadsWaiting) {
    auto* state = dynamic_cast<CLabelUI*>(findControl(frame, "ScheduleState"));
    ASSERT_NE(state, nullptr);
    EXPECT_FALSE(state->IsVisible());
    global().settings.speedLimit = 300;
    global().settings.speedSchedule = {kLimitAllWeek};
    view().followSpeedSettings();
    EXPECT_EQ(engine.speedLimit(), 200);
    EXPECT_TRUE(state->IsVisible());
    EXPECT_EQ(state->GetText(), "按计划限速 200 KB/s");

    global().settings.speedSchedule = {kPauseAllWeek};
    view().followSpeedSettings();
    EXPECT_EQ(engine.speedLimit(), 300);
    EXPECT_EQ(state->GetText(), "按计划暂停");
    add("a.zip");
    view().pollTasks();
    EXPECT_EQ(engine.calls(kStart), 0);
    EXPECT_EQ(rowText(0, "Size"), kSchedulePausedText);
    EXPECT_FALSE(view().hasWaiting()) << "no place can free for it";

    global().settings.speedSchedule = {};
    view().followSpeedSettings();
    EXPECT_EQ(engine.calls(kStart), 1);
    EXPECT_FALSE(state->IsVisible());
}

// A schedule made in the settings over the main window holds as soon as the settings are applied.
TEST_F(GameDownloadTest, AScheduleAppliedInTheSettingsHoldsAtOnce) {
    const auto inRow = [](CWindowWnd* dialog, const char* name) {
        return dynamic_cast<CContainerUI*>(findControl(dialog, "WindowList"))
            ->GetItemAt(0)
            ->FindControl(name);
    };
    watch.onWindow("optionframe", [&](CWindowWnd* settings) {
        watch.onWindow("scheduleframe", [&](CWindowWnd* dialog) {
            EXPECT_TRUE(testing_support::click(findControl(dialog, "AddWindow")));
            // Every day, all day.
            EXPECT_TRUE(testing_support::click(inRow(dialog, "Day6")));
            EXPECT_TRUE(testing_support::click(inRow(dialog, "Day7")));
            EXPECT_TRUE(testing_support::typeText(inRow(dialog, "Start"), "00:00"));
            EXPECT_TRUE(testing_support::typeText(inRow(dialog, "End"), "00:00"));
            EXPECT_TRUE(testing_support::typeText(inRow(dialog, "Kbps"), "96"));
            EXPECT_TRUE(testing_support::click(findControl(dialog, "Confirm")));
        });
        EXPECT_TRUE(testing_support::click(findControl(settings, "SpeedSchedule")));
        EXPECT_EQ(engine.speedLimit(), 0) << "not before the settings are applied";
        EXPECT_TRUE(testing_support::click(findControl(settings, "Apply")));
    });
    EXPECT_EQ(COptionDlg::Run(frame->GetHWND()), 1u);
    EXPECT_EQ(engine.speedLimit(), 96);
    EXPECT_EQ(findControl(frame, "ScheduleState")->GetText(), "按计划限速 96 KB/s");
}

// At the next start the schedule holds before the kept downloads come back: one it pauses waits.
TEST_F(GameDownloadTest, AtTheStartTheSchedulesPauseHoldsTheKeptDownloads) {
    add("a.zip");
    ASSERT_EQ(engine.calls(kStart), 1);
    CFrameWnd::Destroy();
    engine.reset();
    global().settings.speedSchedule = {kPauseAllWeek};
    frame = openFrame();
    view().pollTasks();
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(rowText(0, "Size"), kSchedulePausedText);
    EXPECT_EQ(engine.calls(kStart), 0);
    global().settings.speedSchedule = {};
    view().followSpeedSettings();
    EXPECT_EQ(engine.calls(kStart), 1);
}

TEST_F(GameDownloadTest, MainWindowGivesTheEngineTheStoredSpeedLimit) {
    EXPECT_EQ(engine.speedLimit(), 0);
    CFrameWnd::Destroy();
    // Set while no window is open: the limit is handed to the engine when the next one opens.
    global().settings.speedLimit = 300;
    frame = openFrame();
    EXPECT_EQ(engine.speedLimit(), 300);
}

}  // namespace
