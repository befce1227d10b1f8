// Every window that waits for the store, against answers that come but cannot be read: each ends with a
// message of its own (the server's fault, or the request's failure text), never with the network's, and
// none is left waiting.

#include "service/store_texts.h"
#include "store/catalogue_requests.h"
#include "ui/CLoadingDlg.h"
#include "ui/COrderFiles.h"
#include "ui/CQrcodeDlg.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "one_order_fixture.h"
#include "payment_fixture.h"
#include "support/unreadable_replies.h"

#include <QMetaObject>
#include <QTimer>

#include <set>

namespace {

using namespace store_ui;
using testing_support::UnreadableReply;

// A readable answer for game 11 with version 101, decoded straight into the cache, so that the
// order case first meets an unreadable answer when it creates the order.
constexpr const char* kDetails =
    R"({"code":200,"message":"ok","data":{"id":11,"product":"星海远征","visible":true,"game":{"title":"星海远征",)"
    R"("slides":[],"items":[{"id":101,"product":"标准版","price":30,"visible":true}],"plugins":[]}}})";
// A readable list with a single file. It gets the files window past its listing, so that the start
// of the download is the step that fails.
constexpr const char* kOneFile =
    R"({"code":200,"message":"ok","data":{"status":2,"id":11,"version":101,"files":[)"
    R"({"name":"本体","url":"https://files.test/a.zip","file":"a.zip"}]}})";

// Answers every message dialog that comes up, in whatever loop is running, and notes its text.
class MessageAnswerer {
public:
    // Looks for a dialog every 5 ms. A timer is used because the windows run loops of their own,
    // and its ticks arrive in whichever loop this thread is in.
    MessageAnswerer() {
        timer_.setInterval(5);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            CWindowWnd* message = findWindow("msgframe");
            // The insertion comes last on purpose: a dialog that exists but is not visible yet is
            // not marked as answered, and a later tick finds it again.
            if (message == nullptr || message->GetWidget() == nullptr || !message->GetWidget()->isVisible() ||
                !answered_.insert(message->GetHWND()).second) {
                return;
            }
            // Read before the click, which may take the dialog and its controls away.
            told.push_back(textOf(findControl(message, "Output")));
            const HWND handle = message->GetHWND();
            // The click is queued to run after this tick has returned. It carries the handle and
            // looks the window up again, since a pointer could be stale by then.
            QMetaObject::invokeMethod(
                &timer_,
                [handle] {
                    if (CWindowWnd* shown = CWindowWnd::FromHandle(handle)) {
                        testing_support::click(findControl(shown, "confirm_btn"));
                    }
                },
                Qt::QueuedConnection);
        });
        timer_.start();
    }

    // One entry per dialog, in order of appearance. The test compares the whole list, so a missing
    // message fails it just as a second one does.
    std::vector<std::string> told;

private:
    QTimer timer_;
    // Keeps a dialog that is still open at the next tick from being noted twice. Each round has
    // its own MessageAnswerer, so a handle value used again later is not taken for an old one.
    std::set<HWND> answered_;
};

class UnusableRepliesTest : public OneOrderTest {
protected:
    void SetUp() override {
        OneOrderTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone; without this check
        // the frame would be opened on a half-made fixture.
        if (HasFatalFailure()) {
            return;
        }
        global().payMethod = kPayWechat;
        frame = openFrame();
    }

    int page() { return dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"))->GetCurSel(); }
    // Queues the message and then lets the posted events run, so that the handler has had its turn
    // before the caller goes on.
    void post(UINT message, WPARAM wParam = 0) {
        frame->PostMessage(message, wParam);
        ASSERT_TRUE(flushPostedEvents());
    }
    // The button is looked up below the given page, because the order page and the membership page
    // each have a PostOrder.
    void clickPostOrder(const char* onPage) {
        ASSERT_TRUE(testing_support::click(findControl(frame, onPage)->FindControl("PostOrder")));
    }

    CFrameWnd* frame = nullptr;
};

struct Waiter {
    const char* name;
    const char* path;  // where the unreadable answer comes from
    // The exact text of the one message expected for this window.
    const char* told;
    // Opens the window that waits, on the UI thread, and returns once it has ended.
    std::function<void()> run;
    // Every answer names JSON: the QR code's host answers with a picture otherwise, and a picture that
    // cannot be shown leaves the code's page polling until its time runs out.
    bool jsonNamed = false;
};

TEST_F(UnusableRepliesTest, EveryWaitingWindowEndsWithItsOwnMessage) {
    const std::string qrAddress = "https://" + server.hostPort() + "/pay/qr";
    const std::vector<Waiter> waiters = {
        {"catalogue at start", "/game/v2", store_text::kServerError,
         [] {
             // Ending with 0 is not enough, since a wait that ran out could look the same; byLimit
             // shows that the answer ended it and not the time limit.
             LoadingEnd how;
             EXPECT_EQ(RunLoading(requestCatalogue, 0, &how), 0);
             EXPECT_FALSE(how.byLimit);
         }},
        {"a game's details", "/game/v2/game", store_text::kServerError,
         [this] {
             // Emptied in each round, so that the click has to ask the store and cannot be served
             // from an earlier answer.
             global().gameCache.clear();
             auto* games = dynamic_cast<CContainerUI*>(findControl(frame, "GameList"));
             ASSERT_TRUE(testing_support::click(games->GetItemAt(0)->FindControl("Icon")));
             EXPECT_EQ(page(), CFrameWnd::kCataloguePage);
         }},
        {"my orders", "/game/v2/orders", store_text::kQueryFailed,
         [this] {
             post(frame_msg::kShowOrders);
             EXPECT_TRUE(waitUntil([] { return findWindow("loading") == nullptr; }));
         }},
        {"an order", "/game/v2/create", store_text::kPayFailed,
         [this] {
             // Erased first, so that the decoding starts from a newly made entry in each round.
             global().gameCache.erase(11);
             json::decode(kDetails, global().gameCache[11]);
             global().currentGameId = 11;
             global().currentVersionId = 101;
             post(frame_msg::kShowCreateOrder, 101);
             clickPostOrder("CreateOrder");
             EXPECT_EQ(findWindow("payframe"), nullptr);
         }},
        {"the membership", "/game/v2/createvip", store_text::kPayFailed,
         [this] {
             post(frame_msg::kShowMembership);
             clickPostOrder("PayMember");
             EXPECT_EQ(findWindow("payframe"), nullptr);
         }},
        {"the QR code", "/pay/qr", store_text::kServerError,
         [this, qrAddress] {
             // Filled in by hand in place of a created order, so that the picture of the code is
             // the first thing the payment window asks the test server for.
             global().createReply.data = {.order = "SN1", .url = qrAddress};
             EXPECT_EQ(RunPayment(frame->GetHWND(), 30.0f), 0);
         },
         true},
        {"the files of an order", "/game/v2/download", store_text::kServerError,
         [this] {
             // Registered before RunOrderFiles, which does not return until the window is closed;
             // the step waits for the failure to show and then closes it.
             watch.onWindow("filesframe", [](CWindowWnd* window) {
                 EXPECT_TRUE(waitUntil([&] { return findControl(window, "Failed")->IsVisible(); }));
                 testing_support::click(findControl(window, "closebtn"));
             });
             EXPECT_EQ(RunOrderFiles(frame->GetHWND(), 1, 0), 0u);
         }},
        {"the start of a download", "/game/v2/startdl", store_text::kServerError,
         [this] {
             // The listing must succeed here; the step then ticks the single file and asks for its
             // task, and that request gets the unreadable answer.
             server.reply("/game/v2/download", jsonReply(kOneFile));
             watch.onWindow("filesframe", [](CWindowWnd* window) {
                 auto* list = dynamic_cast<CContainerUI*>(findControl(window, "FileList"));
                 ASSERT_TRUE(waitUntil([&] { return list->GetCount() == 1; }));
                 testing_support::click(list->GetItemAt(0)->FindControl("IsDown"));
                 testing_support::click(findControl(window, "CreateTask"));
             });
             EXPECT_EQ(RunOrderFiles(frame->GetHWND(), 1, 0), 0u);
         }},
    };
    // Every window meets every kind of unreadable answer, on the same frame and server, so a
    // window left open by one round would disturb the next.
    for (const Waiter& waiter : waiters) {
        for (const UnreadableReply& reply : testing_support::unreadableReplies()) {
            SCOPED_TRACE(std::string(waiter.name) + ", " + reply.name);
            // A copy, because the content type may be changed for this waiter while the shared
            // reply must stay as it is for the others.
            Reply answer = reply.reply;
            if (waiter.jsonNamed) {
                answer.contentType = "application/json";
            }
            server.reply(waiter.path, answer);
            MessageAnswerer answerer;

            waiter.run();

            // Steps registered with `watch` may still be finishing after run() returns; the checks
            // below need them done.
            ASSERT_TRUE(waitUntil([&] { return watch.idle(); })) << "the window's own steps";
            ASSERT_TRUE(flushPostedEvents());
            EXPECT_EQ(answerer.told, std::vector<std::string>{waiter.told});
            for (const char* window : {"loading", "payframe", "filesframe", "msgframe"}) {
                EXPECT_EQ(findWindow(window), nullptr) << window << " still waits";
            }
        }
    }
    EXPECT_EQ(dynamic_cast<CContainerUI*>(findControl(frame, "DownloadList"))->GetCount(), 0)
        << "no file went to the download list on a start the store never confirmed";
}

}  // namespace
