/*
 * Drives the order files window end to end: scripted server replies go in, and the window's exit
 * code, the requests the server received, the messages shown and the main frame's download list
 * come out. Replies and window callbacks are registered first, because the window runs until it is
 * closed and the test can act in it only from a callback. The list of files arrives
 * asynchronously, so callbacks wait for a visible sign of it before they click. After the window
 * ends, posted events are flushed before the download list is read.
 */
#include "ui/COrderFiles.h"

#include "service/store_texts.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/COptionUI.h"

#include "one_order_fixture.h"
#include "stalled_store.h"
#include "store_ui_fixture.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <filesystem>

namespace {

using namespace store_ui;

// The display name and the file name differ on purpose: rows are announced by the first, the
// download list shows the second. Row 0 is a.zip, row 1 b.zip and row 2 c.zip, which is how the
// tests turn a row index into an expected download.
constexpr const char* kThreeFiles =
    R"({"code":200,"message":"ok","data":{"status":2,"id":11,"version":101,"files":[)"
    R"({"name":"本体","url":"https://files.test/a.zip","file":"a.zip"},)"
    R"({"name":"补丁","url":"https://files.test/b.zip","file":"b.zip"},)"
    R"({"name":"插件","url":"https://files.test/c.zip","file":"c.zip"}]}})";
constexpr const char* kStarted = R"({"code":200,"message":"ok"})";

// Holds the main frame, which outlives the files window, so what was handed over can still be read
// after that window is gone.
class OrderFilesTest : public OneOrderTest {
protected:
    // A fatal assertion in the base SetUp leaves just that function, so the failure has to be
    // checked here before a frame is opened on a half-made fixture.
    void SetUp() override {
        OneOrderTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        frame = openFrame();
    }

    // Runs the window; `inWindow` acts in it once it is up, then `thenMessage` answers a message.
    UINT run(int orderIndex, int membership, std::function<void(CWindowWnd*)> inWindow,
             bool thenMessage = false) {
        // Must be registered before the window is started: the call that starts it does not come
        // back until the window has ended.
        watch.onWindow("filesframe", std::move(inWindow));
        if (thenMessage) {
            answerMessage();
        }
        // Returns the window's exit code: 1 when a start was accepted and files were handed over,
        // 0 when the window was closed, the list was refused or empty, or the start failed. The
        // flush that follows delivers what the window posted to the frame, so callers may look at
        // the download list next.
        const UINT code = RunOrderFiles(frame->GetHWND(), orderIndex, membership);
        EXPECT_TRUE(flushPostedEvents()) << "what the window handed to the download list";
        return code;
    }
    // Looks the list up anew at each call, so a waiting condition sees the rows as they arrive.
    static CContainerUI* fileList(CWindowWnd* window) {
        return dynamic_cast<CContainerUI*>(findControl(window, "FileList"));
    }
    // Reads the file names from the main frame and not from the files window. The result follows
    // the order of the list's items, so comparing it with an expected vector checks order as well
    // as content.
    std::vector<std::string> downloads() {
        std::vector<std::string> files;
        auto* list = dynamic_cast<CContainerUI*>(findControl(frame, "DownloadList"));
        for (int i = 0; i < list->GetCount(); ++i) {
            files.push_back(list->GetItemAt(i)->FindControl("Filename")->GetText());
        }
        return files;
    }
    // The text is stored before the button is clicked, since the click ends the message window
    // that owns the control. Call it before the step that raises the message.
    void answerMessage() {
        watch.onWindow("msgframe", [this](CWindowWnd* message) {
            told.push_back(textOf(findControl(message, "Output")));
            testing_support::click(findControl(message, "confirm_btn"));
        });
    }

    CFrameWnd* frame = nullptr;
    // Message texts in the order they were shown. A test with several runs clears it in between,
    // so that an empty vector proves the latest run was silent.
    std::vector<std::string> told;
};

TEST_F(OrderFilesTest, TickedFilesGoToTheDownloadListInRowOrder) {
    server.reply("/game/v2/download", jsonReply(kThreeFiles));
    server.reply("/game/v2/startdl", jsonReply(kStarted));
    std::string count;
    const UINT code = run(1, 0, [&](CWindowWnd* window) {
        // The window is up before its list has been fetched; rows may be touched once all three
        // are there.
        ASSERT_TRUE(waitUntil([&] { return fileList(window)->GetCount() == 3; }));
        count = textOf(findControl(window, "FileCount"));
        EXPECT_TRUE(findControl(window, "CreateTask")->IsVisible());
        // Ticks row 2 before row 1. The expected result is still b.zip, then c.zip, which tells
        // row order apart from the order of ticking.
        for (int row : {2, 1}) {
            testing_support::click(fileList(window)->GetItemAt(row)->FindControl("IsDown"));
        }
        testing_support::click(findControl(window, "CreateTask"));
    });
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(count, "共计：3 个文件");
    EXPECT_TRUE(waitUntil([&] { return downloads().size() == 2; }));
    EXPECT_EQ(downloads(), (std::vector<std::string>{"b.zip", "c.zip"}));
    const auto asked = server.requestsTo("/game/v2/download");
    ASSERT_EQ(asked.size(), 1u);
    // Order index 1 has to reach the server as the order number T0001.
    EXPECT_NE(asked[0].body.find("T0001"), std::string::npos) << asked[0].body;
    const auto started = server.requestsTo("/game/v2/startdl");
    ASSERT_EQ(started.size(), 1u);
    // The game id in the start notice is the id from the list reply, 11, not the order index.
    EXPECT_NE(started[0].body.find("gameid=11"), std::string::npos) << started[0].body;
}

TEST_F(OrderFilesTest, ButtonsAreTakenWhateverTheCaseOfTheirNames) {
    server.reply("/game/v2/download", jsonReply(kThreeFiles));
    server.reply("/game/v2/startdl", jsonReply(kStarted));
    struct Case {
        const char* name;
        const char* renamed;
        UINT code;
    };
    // Both spellings of a name differ from the one in the window, and the exit code shows which
    // action was taken: 0 for closing, 1 for starting.
    const Case cases[] = {
        {"closebtn", "CloseBtn", 0},
        {"closebtn", "CLOSEBTN", 0},
        {"CreateTask", "createtask", 1},
        {"CreateTask", "CREATETASK", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renamed);
        const UINT code = run(1, 0, [&](CWindowWnd* window) {
            ASSERT_TRUE(waitUntil([&] { return fileList(window)->GetCount() == 3; }));
            // Without a tick the start would be answered by a message and the window would stay
            // open. The closing cases tick too and must still hand nothing over.
            testing_support::click(fileList(window)->GetItemAt(0)->FindControl("IsDown"));
            CControlUI* button = findControl(window, c.name);
            ASSERT_NE(button, nullptr);
            button->SetName(c.renamed);
            // Taken before the click, because the window object may be gone afterwards; the handle
            // can still be looked up and then gives null.
            const HWND handle = window->GetHWND();
            testing_support::click(button);
            // A click that is not taken would leave the window, and this test, waiting for ever.
            if (!waitUntil([&] { return CWindowWnd::FromHandle(handle) == nullptr; }, 2s)) {
                ADD_FAILURE() << "still open";
                // 99 is an exit code no case expects, so the comparison after the run fails too
                // and the loop can go on to the next case.
                CWindowWnd::FromHandle(handle)->Close(99);
            }
        });
        EXPECT_EQ(code, c.code);
    }
    // Two of the four cases start a download, so two notices are due; the closing cases add none.
    EXPECT_EQ(server.requestsTo("/game/v2/startdl").size(), 2u);
    // a.zip was started twice and is listed once: a file already in the download list is not added
    // again.
    EXPECT_EQ(downloads(), std::vector<std::string>{"a.zip"});
}

// A file's whole row is its tick box: a click on the name or on the row's free space ticks or unticks it,
// and a click on the box itself does so once, not twice.
TEST_F(OrderFilesTest, ClickingAFilesNameOrItsRowTicksIt) {
    server.reply("/game/v2/download", jsonReply(kThreeFiles));
    server.reply("/game/v2/startdl", jsonReply(kStarted));
    std::vector<std::vector<bool>> seen;
    const UINT code = run(1, 0, [&](CWindowWnd* window) {
        ASSERT_TRUE(waitUntil([&] { return fileList(window)->GetCount() == 3; }));
        const auto row = [&](int index) { return fileList(window)->GetItemAt(index); };
        const auto ticks = [&] {
            std::vector<bool> ticked;
            for (int i = 0; i < 3; ++i) {
                ticked.push_back(dynamic_cast<COptionUI*>(row(i)->FindControl("IsDown"))->IsSelected());
            }
            return ticked;
        };
        // Sends a real mouse click to a point of the widget, so the result depends on how the name
        // and the row pass the event on. Events are flushed before the ticks are read.
        const auto clickAt = [](QWidget* widget, QPoint point) {
            QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
            EXPECT_TRUE(flushPostedEvents());
        };
        QWidget* name = row(1)->FindControl("Name")->GetWidget();
        QWidget* line = row(2)->GetWidget();
        // Four pixels in from the right edge at half height, a point on the row itself rather than
        // on its name or box.
        const QPoint freeSpace(line->width() - 4, line->height() / 2);
        clickAt(name, name->rect().center());
        seen.push_back(ticks());
        clickAt(line, freeSpace);
        seen.push_back(ticks());
        clickAt(name, name->rect().center());
        seen.push_back(ticks());
        testing_support::click(row(0)->FindControl("IsDown"));
        EXPECT_TRUE(flushPostedEvents());
        seen.push_back(ticks());
        testing_support::click(findControl(window, "CreateTask"));
    });
    // Ticks after each click: the name in row 1 ticks it, the free space of row 2 ticks that, the
    // name in row 1 again unticks it, and the box in row 0 ticks once. A box click counted twice
    // would leave row 0 false in the last entry. Rows 0 and 2 remain, hence a.zip and c.zip.
    const std::vector<std::vector<bool>> expected{
        {false, true, false}, {false, true, true}, {false, false, true}, {true, false, true}};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(code, 1u);
    EXPECT_TRUE(waitUntil([&] { return downloads().size() == 2; }));
    EXPECT_EQ(downloads(), (std::vector<std::string>{"a.zip", "c.zip"}));
}

// A reader hears each file's row and tick box by the file's name, and whether it is ticked.
TEST_F(OrderFilesTest, ReaderHearsEachFileAndWhetherItIsTicked) {
    server.reply("/game/v2/download", jsonReply(kThreeFiles));
    server.reply("/game/v2/startdl", jsonReply(kStarted));
    const UINT code = run(1, 0, [&](CWindowWnd* window) {
        ASSERT_TRUE(waitUntil([&] { return fileList(window)->GetCount() == 3; }));
        // The middle row is used so that its name cannot be mistaken for that of the first file.
        CControlUI* row = fileList(window)->GetItemAt(1);
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(row->GetWidget());
        QAccessibleInterface* box =
            QAccessible::queryAccessibleInterface(row->FindControl("IsDown")->GetWidget());
        EXPECT_EQ(line->role(), QAccessible::ListItem);
        EXPECT_EQ(line->text(QAccessible::Name).toStdString(), "补丁");
        EXPECT_EQ(box->role(), QAccessible::CheckBox);
        EXPECT_EQ(box->text(QAccessible::Name).toStdString(), "补丁");
        // The same interface is asked before and after the click, so the row has to report its
        // current state and not one fixed when it was created.
        EXPECT_FALSE(line->state().checked);
        testing_support::click(row->FindControl("IsDown"));
        EXPECT_TRUE(flushPostedEvents());
        EXPECT_TRUE(line->state().checked);
        EXPECT_TRUE(box->state().checked);
        testing_support::click(findControl(window, "CreateTask"));
    });
    EXPECT_EQ(code, 1u);
}

// With files to choose from and none chosen, the user is told so over the window, which stays open for
// the choice, and the store hears of no download. A list without files has nothing to choose: the start
// goes through and the window ends with nothing handed over.
TEST_F(OrderFilesTest, NothingTickedIsToldAndTheWindowStaysForTheChoice) {
    server.reply("/game/v2/download", jsonReply(kThreeFiles));
    server.reply("/game/v2/startdl", jsonReply(kStarted));
    HWND owner = 0;
    HWND filesWindow = 0;
    bool stillOpen = false;
    const UINT code = run(1, 0, [&](CWindowWnd* window) {
        ASSERT_TRUE(waitUntil([&] { return fileList(window)->GetCount() == 3; }));
        filesWindow = window->GetHWND();
        // Registered from inside the window because the message is compared with this window as
        // its owner; the handle is kept, as the message is gone by the time of the check.
        watch.onWindow("msgframe", [&](CWindowWnd* message) {
            told.push_back(textOf(findControl(message, "Output")));
            owner = message->GetOwner();
            testing_support::click(findControl(message, "confirm_btn"));
        });
        testing_support::click(findControl(window, "CreateTask"));
        // Waits for the message to be closed as well as seen, so that the next clicks reach the
        // files window with nothing in front of it.
        EXPECT_TRUE(waitUntil([&] { return !told.empty() && findWindow("msgframe") == nullptr; }));
        EXPECT_TRUE(flushPostedEvents());
        stillOpen = CWindowWnd::FromHandle(filesWindow) != nullptr;
        testing_support::click(fileList(window)->GetItemAt(1)->FindControl("IsDown"));
        testing_support::click(findControl(window, "CreateTask"));
    });
    EXPECT_EQ(told, std::vector<std::string>{kNoFileTickedText});
    EXPECT_EQ(owner, filesWindow);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(server.requestsTo("/game/v2/startdl").size(), 1u) << "only for the start that had a file";
    EXPECT_TRUE(waitUntil([&] { return downloads().size() == 1; }));

    // Drops the text from the first half; otherwise the later check for silence could not hold.
    told.clear();
    server.reply(
        "/game/v2/download",
        jsonReply(R"({"code":200,"message":"ok","data":{"status":2,"id":11,"version":101,"files":[]}})"));
    std::string count;
    EXPECT_EQ(run(1, 0,
                  [&](CWindowWnd* window) {
                      // An empty list brings no rows to wait for, so the visible start button is
                      // the sign that the reply has been handled.
                      ASSERT_TRUE(waitUntil([&] { return findControl(window, "CreateTask")->IsVisible(); }));
                      count = textOf(findControl(window, "FileCount"));
                      testing_support::click(findControl(window, "CreateTask"));
                  }),
              0u);
    EXPECT_EQ(count, "共计：0 个文件");
    EXPECT_TRUE(told.empty());
    // The count covers both halves: one notice for b.zip and one for the empty list. The download
    // list still holds just the b.zip from before.
    EXPECT_EQ(server.requestsTo("/game/v2/startdl").size(), 2u);
    EXPECT_EQ(downloads().size(), 1u);
}

TEST_F(OrderFilesTest, MembershipFilesAreAcceptedOnlyWithTheirOwnSuccessCode) {
    // A membership run takes its game and version from these globals, not from an order; the 101
    // is found again in the request body below.
    global().currentGameId = 11;
    global().currentVersionId = 101;
    // 200 is the orders' success code; the membership list answers 201.
    server.reply("/game/v2/create", jsonReply(R"({"code":200,"message":"会员已过期","data":{}})"));
    answerMessage();
    // The callback does nothing, so the exit code 0 shows that the window ends by itself once the
    // refusal has been confirmed. The text shown is the server's own message.
    EXPECT_EQ(run(0, 1, [](CWindowWnd*) {}), 0u);
    EXPECT_EQ(told, std::vector<std::string>{"会员已过期"});
    ASSERT_EQ(server.requestsTo("/game/v2/create").size(), 1u);
    EXPECT_NE(server.requestsTo("/game/v2/create")[0].body.find("versionid=101"), std::string::npos);
    // The membership list comes from the create call alone; the orders' list is never asked for.
    EXPECT_TRUE(server.requestsTo("/game/v2/download").empty());
}

// Three failures share one server, so request counts add up over the runs. A failed list leaves
// the window open with its mark until the user closes it, while a refused start ends it.
TEST_F(OrderFilesTest, FailuresMarkTheWindowOrEndIt) {
    Reply broken;
    broken.status = 502;
    broken.body = "bad gateway, nothing here";
    server.reply("/game/v2/download", broken);
    bool failedShown = false;
    EXPECT_EQ(run(
                  1, 0,
                  [&](CWindowWnd* window) {
                      failedShown = waitUntil([&] { return findControl(window, "Failed")->IsVisible(); });
                      testing_support::click(findControl(window, "closebtn"));
                  },
                  true),
              0u);
    EXPECT_TRUE(failedShown);
    EXPECT_EQ(told, std::vector<std::string>{store_text::kServerError});
    told.clear();

    // No such order: the mark without asking anyone.
    EXPECT_EQ(run(7, 0,
                  [&](CWindowWnd* window) {
                      EXPECT_TRUE(waitUntil([&] { return findControl(window, "Failed")->IsVisible(); }));
                      testing_support::click(findControl(window, "closebtn"));
                  }),
              0u);
    EXPECT_TRUE(told.empty());
    // Still the one request from the first run: the missing order was found out before any call
    // was made.
    EXPECT_EQ(server.requestsTo("/game/v2/download").size(), 1u);

    // The start refused: told, nothing handed over.
    server.reply("/game/v2/download", jsonReply(kThreeFiles));
    // The user is told the fixed start-failed text, not the "no" from this reply. The callback
    // below never clicks the close button, so the window has to end by itself with 0.
    server.reply("/game/v2/startdl", jsonReply(R"({"code":500,"message":"no"})"));
    EXPECT_EQ(run(
                  1, 0,
                  [&](CWindowWnd* window) {
                      ASSERT_TRUE(waitUntil([&] { return fileList(window)->GetCount() == 3; }));
                      testing_support::click(fileList(window)->GetItemAt(0)->FindControl("IsDown"));
                      testing_support::click(findControl(window, "CreateTask"));
                  },
                  true),
              0u);
    EXPECT_EQ(told, std::vector<std::string>{store_text::kStartFailed});
    EXPECT_TRUE(downloads().empty());
}

// The store takes the notice and then says nothing: the window goes on serving the user and closes when
// asked; nothing is handed to the download list for a notice the store never confirmed.
TEST_F(OrderFilesTest, StalledStartNoticeLeavesTheWindowResponsiveAndClosable) {
    server.reply("/game/v2/download", jsonReply(kThreeFiles));
    Reply stall = jsonReply(kStarted);
    stall.delayMs = StalledStore::kStallMs;
    server.reply("/game/v2/startdl", stall);
    StalledStore store;
    // Stays -1 if the callback gives up before measuring, which fails the final check just as 0
    // does.
    int ticksWhileStarting = -1;
    // The notice can only end by its limit, and then the user is told that it failed.
    bool noticeEnded = false;
    const UINT code = run(1, 0, [&](CWindowWnd* window) {
        watch.onWindow("msgframe", [&](CWindowWnd* message) {
            noticeEnded = true;
            testing_support::click(findControl(message, "confirm_btn"));
        });
        ASSERT_TRUE(waitUntil([&] { return fileList(window)->GetCount() == 3; }));
        testing_support::click(fileList(window)->GetItemAt(0)->FindControl("IsDown"));
        testing_support::click(findControl(window, "CreateTask"));
        testing_support::click(findControl(window, "CreateTask"));  // a second click sends no second notice
        // The server must already hold the notice; ticks counted earlier would say nothing about
        // the time spent waiting for its answer.
        ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("/game/v2/startdl").empty(); }));
        const int before = store.ticks();
        EXPECT_TRUE(waitUntil([&] { return store.ticks() - before >= 3; })) << "the UI thread's timer";
        // With 5 ticks before and 8 now the result is 3. If the notice has already ended, the
        // ticks may have come after the wait, so they count as 0 and the test fails.
        ticksWhileStarting = noticeEnded ? 0 : store.ticks() - before;
        testing_support::click(findControl(window, "closebtn"));
    });
    EXPECT_EQ(code, 0u);
    EXPECT_GT(ticksWhileStarting, 0) << "the UI thread waited for the store";
    ThreadPool::Destroy();  // the notice gives up meanwhile, at its limit
    // Has to follow the wait for the workers: what they post at their end is handled here, and the
    // checks below then see its full effect.
    ASSERT_TRUE(flushPostedEvents()) << "what its end handed to the UI thread";
    EXPECT_EQ(server.requestsTo("/game/v2/startdl").size(), 1u);
    EXPECT_TRUE(downloads().empty());
}

TEST_F(OrderFilesTest, ListArrivingAfterTheUserClosedTheWindowTouchesNothing) {
    Reply slow = jsonReply(kThreeFiles);
    // The delay keeps the list on its way while the callback closes the window as soon as it is
    // up.
    slow.delayMs = 300;
    server.reply("/game/v2/download", slow);
    EXPECT_EQ(run(1, 0, [](CWindowWnd* window) { testing_support::click(findControl(window, "closebtn")); }),
              0u);
    // The request may reach the server after the window has closed. Waiting for it makes sure
    // there is a late list whose arrival can be tested.
    ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/game/v2/download").size() == 1; }));
    ThreadPool::Destroy();  // the list arrives meanwhile
    ASSERT_TRUE(flushPostedEvents()) << "what its arrival handed to the UI thread";
    EXPECT_EQ(findWindow("filesframe"), nullptr);
    EXPECT_TRUE(downloads().empty());
}

}  // namespace
