/*
 * Drives the my-orders page through the main frame against a scripted store server and checks its
 * rows, payments and downloads. A test sets the reply with serveOrders and then calls showOrders,
 * which posts the page's message and returns when a new request has been counted and the loading
 * window is gone; after that the row helpers have something to read. Answers to dialogs are
 * registered before the click or message that opens them. The global() state is shared with the
 * page: tests write a membership or a selection into it and read back what a payment put there.
 */
#include "ui/CGameOrders.h"

#include "service/order_records.h"
#include "service/store_texts.h"
#include "ui/CQrcodeDlg.h"
#include "ui/frame_messages.h"
#include "ui/list_rows.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "payment_fixture.h"
#include "stalled_store.h"

#include <QAccessible>

namespace {

using namespace store_ui;

// One order of a my-orders reply.
struct Order {
    // Needs at least two characters: the last two become the seconds of the creation time, so
    // T0001 is made at 12:00:01.
    std::string number;
    // The rows show 0 and 1 as 未支付 and 2 as 已支付.
    int status;
    int gameId;
    // Raw JSON pasted into the reply without quotes, so it must be a valid array by itself.
    std::string plugins = "[]";
    int payby = 1;
};

// Joins the text without escaping, so numbers and qrcode must hold no quotes or backslashes. The
// reply says advanced 0 whatever the orders are; a test that wants the membership held sets it in
// global().homeReply, and the rows follow that.
std::string ordersReply(const std::vector<Order>& orders,
                        const std::string& qrcode = "https://files.test/qr") {
    std::string items;
    for (const Order& order : orders) {
        if (!items.empty()) {
            items += ",";
        }
        // The membership differs from a game by its name and by version id 0 instead of 101; the
        // payment tests expect these ids in global() afterwards.
        const bool member = order.gameId == kMembershipGameId;
        items += R"({"hwid":")" + kHwid + R"(","order":")" + order.number + R"(","status":)" +
                 std::to_string(order.status) + R"(,"qrcode":")" + qrcode +
                 R"(","channel":"main","game":{"id":)" + std::to_string(order.gameId) + R"(,"name":")" +
                 (member ? "会员" : "星海远征") + R"("},"version":{"id":)" + (member ? "0" : "101") +
                 R"(,"name":"标准版"},"plugins":)" + order.plugins + R"(,"payby":)" +
                 std::to_string(order.payby) + R"(,"price":30,"create_at":"2024-01-31 12:00:)" +
                 order.number.substr(order.number.size() - 2) + R"(","pay_at":""})";
    }
    return R"({"code":200,"message":"ok","data":{"advanced":0,"orders":[)" + items + "]}}";
}

class GameOrdersTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        // Decoded straight into the state before the frame opens, so the game of the orders is in
        // the catalogue from the start.
        json::decode(catalogueReply({{11, "星海远征"}}), global().homeReply);
        frame = openFrame();
    }

    // Only sets what the server will answer; nothing is fetched until the page refreshes. All
    // orders of one reply share the same qrcode.
    void serveOrders(const std::vector<Order>& orders, const std::string& qrcode = "https://files.test/qr") {
        server.reply("/game/v2/orders", jsonReply(ordersReply(orders, qrcode)));
    }
    // Shows the orders page as the main window does for message 1393, and waits for the refresh.
    void showOrders() {
        // Taken before the message is posted because requests add up over a test: with 1 already
        // there, the wait ends only at 2. The request is counted before its reply has been dealt
        // with, hence the second condition on the loading window.
        const std::size_t asked = server.requestsTo("/game/v2/orders").size();
        frame->PostMessage(frame_msg::kShowOrders);
        ASSERT_TRUE(waitUntil([&] {
            return server.requestsTo("/game/v2/orders").size() > asked && findWindow("loading") == nullptr;
        }));
        // Runs what is still queued after the loading window has gone, so that callers read the
        // rows after those events and not between them.
        ASSERT_TRUE(flushPostedEvents());
    }
    // Looked up afresh on each call, so no pointer to the list is kept across a refresh.
    CContainerUI* rows() const { return dynamic_cast<CContainerUI*>(findControl(frame, "OrderList")); }
    // The row must exist, as neither the list nor the item is checked before use. The result is
    // null when the row has no control of that name.
    CControlUI* inRow(int row, const char* name) const { return rows()->GetItemAt(row)->FindControl(name); }
    // A row's button, whatever the row named it.
    CControlUI* handle(int row) const {
        // The first name found wins. A test that gives a button some other name has to keep its
        // pointer instead of calling this again.
        for (const char* name : {"Payoff", "Download", "NoAction", "Handle"}) {
            if (CControlUI* button = inRow(row, name)) {
                return button;
            }
        }
        return nullptr;
    }
    // 0 is the page with the rows, 1 the page for an empty list.
    int emptyPage() const {
        return dynamic_cast<CTabLayoutUI*>(findControl(frame, "SellFrame"))->GetCurSel();
    }

    CFrameWnd* frame = nullptr;
};

TEST_F(GameOrdersTest, RowsAlternateAndSayWhatWasBoughtAndWhatCanBeDone) {
    // An unpaid game with two plugins, a paid game without any, and the membership with status 1,
    // which has to read as unpaid just like 0.
    serveOrders({{"T0001", 0, 11, R"([{"id":7,"name":"A"},{"id":8,"name":"B"}])"},
                 {"T0002", 2, 11},
                 {"T0003", 1, kMembershipGameId}});
    showOrders();
    ASSERT_EQ(rows()->GetCount(), 3);
    EXPECT_EQ(emptyPage(), 0);

    struct Row {
        const char* background;
        const char* title;
        const char* status;
        const char* handle;
        const char* handleText;
    };
    // Backgrounds alternate by position. Each plugin name is followed by a space, so A and B give
    // "包含：A B " with a space at the end, and a row without plugins has no 包含 part. The membership
    // shows a fixed title in place of game and version.
    const Row expected[] = {
        {kBlueRow, "星海远征 标准版 包含：A B ", "未支付", "Payoff", "支付"},
        {kBrownRow, "星海远征 标准版", "已支付", "Download", "下载"},
        {kBlueRow, "永久会员", "未支付", "Payoff", "支付"},
    };
    for (int i = 0; i < 3; ++i) {
        const Row& row = expected[i];
        EXPECT_EQ(inRow(i, "Background")->GetBkImage(), row.background) << i;
        EXPECT_EQ(textOf(inRow(i, "Title")), row.title) << i;
        EXPECT_EQ(textOf(inRow(i, "Status")), row.status) << i;
        EXPECT_EQ(handle(i)->GetName(), row.handle) << i;
        EXPECT_EQ(textOf(handle(i)), row.handleText) << i;
        // The tag is the order's place in the list counted from 1, so row 0 carries 1 and a tag of
        // 0 names no order.
        EXPECT_EQ(TagId(handle(i)), i + 1) << i;
        EXPECT_TRUE(handle(i)->IsVisible()) << i;
    }
    EXPECT_EQ(textOf(inRow(0, "CreateAt")), "2024-01-31 12:00:01");
    auto* gold = dynamic_cast<CLabelUI*>(inRow(2, "Title"));
    ASSERT_NE(gold, nullptr);
    EXPECT_EQ(gold->GetTextColor(), 0xFFFFCE47u);
    EXPECT_EQ(gold->GetFont(), 7);

    // Once the user holds the membership, its order offers nothing, paid or not.
    global().homeReply.data.advanced = 1;
    // The same reply is served again, so the changed button can only come from the membership in
    // the state.
    showOrders();
    EXPECT_EQ(handle(2)->GetName(), "NoAction");
    EXPECT_FALSE(handle(2)->IsVisible());
    EXPECT_EQ(handle(0)->GetName(), "Payoff");
}

// A reader hears a row as what it shows, and each row's button together with the order it acts on, so
// that a list of 支付 buttons can be told apart.
TEST_F(GameOrdersTest, ReaderHearsEachOrderAndWhatItsButtonActsOn) {
    serveOrders({{"T0001", 0, 11}, {"T0002", 2, 11}, {"T0003", 2, 11}});
    showOrders();
    ASSERT_EQ(rows()->GetCount(), 3);
    // Asks Qt's accessibility interface, where a screen reader gets its text, and not the
    // control's own text.
    const auto spoken = [](CControlUI* control) {
        return QAccessible::queryAccessibleInterface(control->GetWidget())
            ->text(QAccessible::Name)
            .toStdString();
    };
    const struct {
        const char* status;
        const char* button;
    } expected[] = {{"未支付", "支付，星海远征 标准版，2024-01-31 12:00:01"},
                    {"已支付", "下载，星海远征 标准版，2024-01-31 12:00:02"},
                    // The same order again: told apart by when it was made.
                    {"已支付", "下载，星海远征 标准版，2024-01-31 12:00:03"}};
    for (int i = 0; i < 3; ++i) {
        // The row is spoken as title, time and state. Its button starts with the action and adds
        // title and time, but leaves the state out.
        EXPECT_EQ(spoken(rows()->GetItemAt(i)),
                  "星海远征 标准版，" + textOf(inRow(i, "CreateAt")) + "，" + expected[i].status);
        EXPECT_EQ(spoken(handle(i)), expected[i].button);
    }
}

// A row whose button is hidden (the membership once it is held) keeps its date and state under those of
// the other rows and of the header, and the two states read apart at a glance, each in its colour of the
// palette: gold for what is done, the price colour for money still due.
TEST_F(GameOrdersTest, ColumnsStayAlignedWhateverARowHidesAndEachStateHasItsColour) {
    // Set before the refresh, so the middle row is built with its button hidden between two rows
    // that show theirs.
    global().homeReply.data.advanced = 1;
    serveOrders({{"T0001", 2, 11}, {"V0002", 2, kMembershipGameId}, {"T0003", 0, 11}});
    showOrders();
    ASSERT_EQ(rows()->GetCount(), 3);
    // One hidden and one visible button are needed here; otherwise equal columns below would prove
    // nothing.
    ASSERT_FALSE(handle(1)->IsVisible());
    ASSERT_TRUE(handle(0)->IsVisible());
    const struct {
        const char* column;
        const char* heading;
    } columns[] = {{"CreateAt", "下单时间"}, {"Status", "状态"}};
    for (const auto& c : columns) {
        CControlUI* heading = nullptr;
        // Header labels are found by their text; the first match of the walk is kept.
        findControl(frame, "OrdersFrame")->ForEachControl([&](CControlUI* each) {
            if (heading == nullptr && each->GetText() == c.heading) {
                heading = each;
            }
        });
        ASSERT_NE(heading, nullptr) << c.heading;
        for (int row = 0; row < 3; ++row) {
            const QRect place = inRow(row, c.column)->GetPos();
            // A column squeezed to no width could still have the right left edge, so the width is
            // checked as well.
            EXPECT_GT(place.width(), 0) << c.column << " of row " << row;
            EXPECT_EQ(place.left(), heading->GetPos().left()) << c.column << " of row " << row;
        }
    }

    const auto colour = [&](int row) {
        return dynamic_cast<CLabelUI*>(inRow(row, "Status"))->GetTextColor();
    };
    EXPECT_EQ(textOf(inRow(0, "Status")), "已支付");
    EXPECT_EQ(textOf(inRow(2, "Status")), "未支付");
    EXPECT_EQ(colour(0), 0xFFFFCE47u);
    // The membership has no button, yet its state is coloured like that of the paid game.
    EXPECT_EQ(colour(1), 0xFFFFCE47u);
    EXPECT_EQ(colour(2), 0xFFFF6B4Au);
    EXPECT_NE(colour(0), colour(2));
}

TEST_F(GameOrdersTest, EmptyListShowsTheEmptyPageAndAFailedRefreshKeepsTheRows) {
    // An empty list is a valid reply, unlike the failure further down: it clears the rows and
    // switches the page.
    serveOrders({});
    showOrders();
    EXPECT_EQ(rows()->GetCount(), 0);
    EXPECT_EQ(emptyPage(), 1);

    serveOrders({{"T0001", 2, 11}});
    showOrders();
    EXPECT_EQ(rows()->GetCount(), 1);
    EXPECT_EQ(emptyPage(), 0);

    // The store fails: the loading window says so, the last rows stay.
    Reply broken;
    broken.status = 502;
    broken.body = "bad gateway";
    server.reply("/game/v2/orders", broken);
    // Registered before the refresh because the message opens while the loading window is still
    // there; unanswered, it would keep showOrders waiting.
    watch.clickIn("msgframe", "confirm_btn");
    showOrders();
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    EXPECT_EQ(rows()->GetCount(), 1);
    EXPECT_EQ(emptyPage(), 0);
}

// The store takes the orders request and then says nothing: the UI thread keeps serving events while the
// loading window waits, the request's limit ends it with the orders' failure text, and the last rows stay.
TEST_F(GameOrdersTest, StalledRefreshKeepsTheWindowServingAndEndsWithTheFailureText) {
    serveOrders({{"T0001", 2, 11}});
    showOrders();
    // The held-up reply carries an empty list, so if it were used after all, the count at the end
    // would be 0 and not 1.
    Reply stall = jsonReply(ordersReply({}));
    stall.delayMs = StalledStore::kStallMs;
    server.reply("/game/v2/orders", stall);
    StalledStore store;
    std::vector<std::string> told;
    int ticksWhileWaiting = -1;
    // In the loading window's own loop: the request can only end by its limit, and then the failure text
    // is told.
    watch.onWindow("loading", [&](CWindowWnd*) {
        // The first request came from showOrders above; the second is the one being held up.
        ASSERT_TRUE(waitUntil([&] { return server.requestsTo("/game/v2/orders").size() == 2; }));
        // The ticks come from a timer on the UI thread, so they grow only while that thread
        // handles events. Three more of them show that it is not blocked.
        const int before = store.ticks();
        EXPECT_TRUE(waitUntil([&] { return store.ticks() - before >= 3; })) << "the UI thread's timer";
        // If the failure text has already been told, the wait was over, and the ticks count as
        // none.
        ticksWhileWaiting = told.empty() ? store.ticks() - before : 0;
    });
    answerMessages(told);
    // showOrders would wait only its default time; this refresh may take up to 10 seconds to reach
    // its limit.
    frame->PostMessage(frame_msg::kShowOrders);
    ASSERT_TRUE(waitUntil([&] { return watch.idle() && findWindow("loading") == nullptr; }, 10s));
    EXPECT_GT(ticksWhileWaiting, 0) << "the UI thread waited for the store";
    EXPECT_EQ(told, std::vector<std::string>{store_text::kQueryFailed});
    EXPECT_EQ(rows()->GetCount(), 1);
}

TEST_F(GameOrdersTest, PayingAnOrderAgainUsesItsOwnCodeAndSelection) {
    // With {2} the payment ends as paid; the test that closes the payment uses {0}.
    PaymentScript store(server, {2});
    const std::string qr = "https://" + server.hostPort() + "/pay/qr";
    serveOrders(
        {{"T0001", 2, 11}, {"T0002", 0, 11, R"([{"id":8,"name":"地图包"},{"id":7,"name":"修改器"}])", 2}},
        qr);
    showOrders();
    // A leftover selection which the order's own plugins must replace: {99} becomes {8, 7}, in the
    // order's sequence and not sorted.
    global().selectedPlugins = {99};
    std::vector<std::string> told;
    answerMessages(told);
    // The second row is clicked, so acting on the first order of the list would show up in the
    // number and the plugins below.
    ASSERT_TRUE(testing_support::click(handle(1)));
    ASSERT_TRUE(waitUntil([&] { return !told.empty() && watch.idle(); }, 10s));
    EXPECT_EQ(told, std::vector<std::string>{kRepaidOrderText});
    EXPECT_EQ(global().currentGameId, 11);
    EXPECT_EQ(global().currentVersionId, 101);
    EXPECT_EQ(global().selectedPlugins, (std::vector<int32_t>{8, 7}));
    EXPECT_EQ(global().payMethod, 2);
    // The old order takes the place of a newly created one in the state, without a create request
    // being sent, as the last check confirms.
    EXPECT_EQ(global().createReply.data.order, "T0002");
    EXPECT_EQ(global().createReply.data.url, qr);
    // Paid against the order's own number, then the page is fetched again.
    EXPECT_EQ(server.requestsTo("/game/v2/status/T0002").size(), store.polls());
    EXPECT_TRUE(waitUntil([&] { return server.requestsTo("/game/v2/orders").size() == 2; }));
    EXPECT_TRUE(server.requestsTo("/game/v2/create").empty());
}

TEST_F(GameOrdersTest, PayingTheMembershipAgainGrantsItAndHidesItsButton) {
    PaymentScript store(server, {2});
    const std::string qr = "https://" + server.hostPort() + "/pay/qr";
    // The server goes on saying status 0 after the payment, so the button hidden at the end
    // follows from the membership now held, not from the order's state.
    serveOrders({{"V0001", 0, kMembershipGameId}}, qr);
    showOrders();
    // A leftover version that the membership's 0 must overwrite.
    global().currentVersionId = 103;
    std::vector<std::string> told;
    answerMessages(told);
    ASSERT_TRUE(testing_support::click(handle(0)));
    ASSERT_TRUE(waitUntil([&] { return !told.empty() && watch.idle(); }, 10s));
    EXPECT_EQ(told, std::vector<std::string>{kRepaidMembershipText});
    EXPECT_EQ(global().homeReply.data.advanced, 1);
    EXPECT_EQ(global().currentGameId, kMembershipGameId);
    EXPECT_EQ(global().currentVersionId, 0);
    // The row count was 1 before the payment too; it is the second request that shows the refresh
    // has begun.
    ASSERT_TRUE(waitUntil(
        [&] { return server.requestsTo("/game/v2/orders").size() == 2 && rows()->GetCount() == 1; }));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(handle(0)->GetName(), "NoAction");
    EXPECT_FALSE(handle(0)->IsVisible());
}

TEST_F(GameOrdersTest, ClosingThePaymentChangesNothingElse) {
    PaymentScript store(server, {0});
    serveOrders({{"T0001", 0, 11}}, "https://" + server.hostPort() + "/pay/qr");
    showOrders();
    std::string amount;
    watch.onWindow("payframe", [&](CWindowWnd* dialog) {
        // Read while the dialog is open, since its controls cannot be asked once it has closed.
        amount = textOf(findControl(dialog, "PayAmount"));
        testing_support::click(findControl(dialog, "closebtn"));
    });
    ASSERT_TRUE(testing_support::click(handle(0)));
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    EXPECT_EQ(amount, "30.00") << "the order's own price";
    ASSERT_TRUE(flushPostedEvents());
    // The jobs are finished first and the events they posted are run next; checked any earlier, a
    // missing message or second request would prove nothing.
    ThreadPool::Destroy();  // the payment's jobs
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(findWindow("msgframe"), nullptr);
    EXPECT_EQ(server.requestsTo("/game/v2/orders").size(), 1u);
    EXPECT_EQ(global().homeReply.data.advanced, 0);
}

TEST_F(GameOrdersTest, RowButtonsAreTakenWhateverTheCaseOfTheirNames) {
    PaymentScript store(server, {0});
    serveOrders({{"T0001", 0, 11}}, "https://" + server.hostPort() + "/pay/qr");
    server.reply(
        "/game/v2/download",
        jsonReply(R"({"code":200,"message":"ok","data":{"status":2,"id":11,"version":101,"files":[]}})"));
    showOrders();
    CControlUI* button = handle(0);
    ASSERT_NE(button, nullptr);
    struct Case {
        const char* name;
        const char* opens;
    };
    const Case cases[] = {
        {"payoff", "payframe"},
        {"PAYOFF", "payframe"},
        {"download", "filesframe"},
        {"DownLoad", "filesframe"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The name alone decides what a click opens: the order stays unpaid throughout, and
        // DownLoad still opens its files.
        button->SetName(c.name);
        watch.clickIn(c.opens, "closebtn");
        ASSERT_TRUE(testing_support::click(button));
        ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
        ASSERT_TRUE(flushPostedEvents());
    }
    ThreadPool::Destroy();  // the files windows' requests, sent from workers
    // Two of the four cases open the files window, and each asks once.
    EXPECT_EQ(server.requestsTo("/game/v2/download").size(), 2u);
}

TEST_F(GameOrdersTest, DownloadOpensTheOrdersFilesAndStrayTagsAreIgnored) {
    serveOrders({{"T0001", 2, 11}});
    server.reply(
        "/game/v2/download",
        jsonReply(R"({"code":200,"message":"ok","data":{"status":2,"id":11,"version":101,"files":[]}})"));
    showOrders();
    watch.onWindow("filesframe", [&](CWindowWnd* files) {
        // Closing waits for the request, so the window cannot go before it has asked.
        EXPECT_TRUE(waitUntil([&] { return server.requestsTo("/game/v2/download").size() == 1; }));
        testing_support::click(findControl(files, "closebtn"));
    });
    ASSERT_TRUE(testing_support::click(handle(0)));
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    const auto asked = server.requestsTo("/game/v2/download");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_NE(asked[0].body.find("order=T0001"), std::string::npos) << asked[0].body;

    // A button whose tag names no order of the list does nothing.
    for (const int tag : {0, -1, 2}) {
        SetTagId(handle(0), tag);
        for (const char* name : {"Download", "Payoff"}) {
            handle(0)->SetName(name);
            ASSERT_TRUE(testing_support::click(handle(0)));
            ASSERT_TRUE(flushPostedEvents());
            EXPECT_EQ(findWindow("filesframe"), nullptr) << tag << name;
            EXPECT_EQ(findWindow("payframe"), nullptr) << tag << name;
        }
    }
    // Still the one request of the real click; the six stray clicks added none.
    EXPECT_EQ(server.requestsTo("/game/v2/download").size(), 1u);
}

}  // namespace
