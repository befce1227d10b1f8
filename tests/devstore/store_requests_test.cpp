// The client's own store requests against a running devstore: the road of a purchase end to end.
#include "devstore/picture.h"
#include "devstore_fixture.h"
#include "service/common_values.h"
#include "state/CGlobal.h"
#include "store/catalogue_requests.h"
#include "store/files_requests.h"
#include "store/order_requests.h"
#include "store/payment_requests.h"
#include "store/recording_window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using devstore_testing::hwidOf;
using devstore_testing::RunningStore;
using store_test::RecordingFilesWindow;
using store_test::RecordingQrWindow;
using store_test::RecordingWindow;

// Spaces, separators and Chinese text make the value pass through form encoding and back
// unchanged, or the server would arrive at another hwid.
const std::string kVerify = "Integration CPU; Board 7; 中文 & =+/?_VER_2.0";

// Each test has its own running store and client state. The requests pass their results on through
// global, so their order matters: the QR picture and the status belong to the order in
// createReply, which a create request must have filled first.
class ClientAgainstDevstore : public ::testing::Test {
protected:
    // The hwid is derived from the same verify text that is sent, because the tests look up the
    // server's counts under hwidOf(kVerify).
    ClientAgainstDevstore() {
        setCommonValues(
            {.channel = "main", .hwid = hwidOf(kVerify), .verify = kVerify, .version = 20240131235959});
    }

    // Runs one request of the loading window and gives what it did to the window.
    template <typename Request>
    std::vector<std::string> run(Request request) {
        RecordingWindow<RequestWindow> window;
        request(window);
        return window.events;
    }

    // The QR picture as the dialog received it.
    std::string qrPicture() {
        RecordingQrWindow window;
        requestQrImage(global.createReply.data.url, global.createReply.data.order, window);
        EXPECT_EQ(window.events.size(), 1u);
        const std::string prefix = "qr code: ";
        // Any other event, such as an error message, gives an empty string instead of picture
        // bytes.
        if (window.events.empty() || !window.events[0].starts_with(prefix))
            return {};
        return window.events[0].substr(prefix.size());
    }

    // Asks for the status of the order created last and expects the window to be left alone. The
    // front() in the message is evaluated only when the check fails, so it is not called on an
    // empty list.
    std::optional<int16_t> pollStatus() {
        RecordingQrWindow window;
        const auto status = requestStatus(global.createReply.data.order, window);
        EXPECT_TRUE(window.events.empty()) << window.events.front();
        return status;
    }

    // Turns a full address from a reply into the path that the test's HTTP client takes. The
    // address must begin with the server's base URL, since the prefix is cut by length without
    // being compared.
    std::string pathOf(const std::string& url) { return url.substr(store.server().baseUrl().size()); }

    RunningStore store;
    CGlobal global{std::vector<std::string>{"Tavrinel2"}};
};

// Follows one purchase in the order a user makes it, each step using what the one before left in
// global: home, game, order, payment, order list, file list, download.
TEST_F(ClientAgainstDevstore, ThePurchaseOfAGameFromCatalogueToADownloadedFile) {
    EXPECT_EQ(run([&](RequestWindow& w) { requestHome(global, w); }), std::vector<std::string>{"end 1"});
    ASSERT_EQ(global.homeReply.data.items.size(), 3u);
    EXPECT_EQ(global.homeReply.data.advanced, 0);

    // The game id is set before the request because it selects the game to fetch, and the reply is
    // cached under that id.
    global.currentGameId = 1;
    EXPECT_EQ(run([&](RequestWindow& w) { requestGame(global, w); }), std::vector<std::string>{"end 1"});
    ASSERT_TRUE(global.gameCache.contains(1));
    EXPECT_EQ(global.gameCache[1].data.game.items.size(), 2u);

    // The choices a user makes in the window: version 101 of game 1 with two plugins. The create
    // request reads them from global, and the order list below must give them back by name.
    global.currentVersionId = 101;
    global.selectedPlugins = {1001, 1002};
    global.payMethod = 2;
    EXPECT_EQ(run([&](RequestWindow& w) { requestCreate(global, w); }), std::vector<std::string>{"end 1"});
    const std::string order = global.createReply.data.order;
    ASSERT_FALSE(order.empty());

    const auto picture = devstore::decodePng(qrPicture());
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->width, 100);

    // The payment simulator: the address in the code marks it scanned, the confirm step paid.
    EXPECT_EQ(pollStatus(), 0);
    // A plain HTTP client plays the phone. Opening the page moves the status from 0 to 1, and only
    // the confirm post moves it to 2.
    auto browser = store.client();
    ASSERT_TRUE(browser->Get("/pay/" + order));
    EXPECT_EQ(pollStatus(), 1);
    ASSERT_TRUE(browser->Post("/pay/" + order + "/confirm", "", "application/x-www-form-urlencoded"));
    EXPECT_EQ(pollStatus(), 2);

    EXPECT_EQ(run([&](RequestWindow& w) { requestOrders(global, w); }), std::vector<std::string>{"end 1"});
    ASSERT_EQ(global.ordersReply.data.orders.size(), 1u);
    // The catalogue names come back for the ids sent: version 101, and plugin 1002 in second
    // place, as it was selected.
    const OrderInfo& bought = global.ordersReply.data.orders[0];
    EXPECT_EQ(bought.index, 1);
    EXPECT_EQ(bought.status, 2);
    EXPECT_EQ(bought.game.name, "星落远征");
    EXPECT_EQ(bought.version.name, "标准版");
    ASSERT_EQ(bought.plugins.size(), 2u);
    EXPECT_EQ(bought.plugins[1].name, "新手礼包");

    RecordingFilesWindow files;
    requestOrderFiles(global, 1, files);
    EXPECT_EQ(files.events, std::vector<std::string>{"files: 2"});
    ASSERT_EQ(files.shown.data.files.size(), 2u);

    RecordingFilesWindow start;
    requestStartDownload(files.shown, {1, 2}, start);
    EXPECT_EQ(start.events, (std::vector<std::string>{"download 1/101 #1 alpha-setup.bin",
                                                      "download 1/101 #2 alpha-music.bin", "end 1"}));
    // Starting two files in one request counts as one download.
    EXPECT_EQ(store.server().db().downloadCount(hwidOf(kVerify)), 1);

    // What the download engine does with the address: four ranges, put together.
    const OrderFile& file = files.shown.data.files[0];
    const auto size = std::filesystem::file_size(store.folder().filesDir / file.file);
    std::string downloaded;
    // Both ends of a range are included, hence the -1. With 1001 bytes the step is 250: the ranges
    // 0-249 to 750-999 leave one byte, so a fifth request asks for 1000-1249 and must still get
    // 206 with the byte that exists. The step is zero for a file under 4 bytes, so the fixture
    // file must be larger.
    for (uintmax_t first = 0; first < size; first += size / 4) {
        const auto res = browser->Get(
            pathOf(file.url),
            {{"Range", "bytes=" + std::to_string(first) + "-" + std::to_string(first + size / 4 - 1)},
             {"Referer", "https://" + store.server().hostPort() + "/getfiles"}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 206);
        downloaded += res->body;
    }
    // Comparing digests keeps a mismatch from printing whole files.
    EXPECT_EQ(devstore_testing::sha256Hex(downloaded),
              devstore_testing::sha256OfFile(store.folder().filesDir / file.file));
}

TEST_F(ClientAgainstDevstore, AMembershipPaidFromATerminalGivesFilesWithoutAnOrder) {
    ASSERT_EQ(run([&](RequestWindow& w) { requestHome(global, w); }), std::vector<std::string>{"end 1"});
    global.payMethod = 1;
    EXPECT_EQ(run([&](RequestWindow& w) { requestCreateVip(global, w); }), std::vector<std::string>{"end 1"});
    EXPECT_TRUE(devstore::decodePng(qrPicture()));
    EXPECT_EQ(pollStatus(), 0);
    // Marks the order paid straight in the database, without the payment page, so the status goes
    // from 0 to 2 with no scan between.
    ASSERT_EQ(store.server().db().markPaid(global.createReply.data.order), devstore::PayOutcome::Paid);
    EXPECT_EQ(pollStatus(), 2);

    // Cleared first, so that the 1 in advanced can only come from the new reply.
    global.homeReply = {};
    ASSERT_EQ(run([&](RequestWindow& w) { requestHome(global, w); }), std::vector<std::string>{"end 1"});
    EXPECT_EQ(global.homeReply.data.advanced, 1);

    // No order exists for game 2; the membership alone must open the files of version 201.
    global.currentGameId = 2;
    global.currentVersionId = 201;
    RecordingFilesWindow files;
    requestMemberFiles(global, files);
    EXPECT_EQ(files.events, std::vector<std::string>{"files: 1"});
    RecordingFilesWindow start;
    requestStartDownload(files.shown, {1}, start);
    EXPECT_EQ(start.events, (std::vector<std::string>{"download 2/201 #1 beta-setup.bin", "end 1"}));

    EXPECT_EQ(run([](RequestWindow& w) { requestReport(w); }), std::vector<std::string>{"end 1"});
    // The report is counted under the hwid of this client.
    EXPECT_EQ(store.server().db().reportCount(hwidOf(kVerify)), 1);
}

TEST_F(ClientAgainstDevstore, RefusalsReachTheUserAsTheStoresMessages) {
    global.currentGameId = 1;
    // Game 1 has no version 999. The refusal shows the store's message first and then ends with 0.
    global.currentVersionId = 999;
    global.payMethod = 1;
    EXPECT_EQ(run([&](RequestWindow& w) { requestCreate(global, w); }),
              (std::vector<std::string>{"message(this): 游戏版本不存在！", "end 0"}));

    // The same request with a real version succeeds, which leaves an unpaid order whose files must
    // be refused.
    global.currentVersionId = 101;
    ASSERT_EQ(run([&](RequestWindow& w) { requestCreate(global, w); }), std::vector<std::string>{"end 1"});
    ASSERT_EQ(run([&](RequestWindow& w) { requestOrders(global, w); }), std::vector<std::string>{"end 1"});
    RecordingFilesWindow files;
    requestOrderFiles(global, 1, files);
    EXPECT_EQ(files.events, (std::vector<std::string>{"message(this): 订单尚未支付，无法下载！", "end 0"}));

    // A file list built by hand for a version that was neither bought nor opened by membership.
    // The server has to refuse the start itself, whatever list the client holds.
    ServiceReply<OrderFilesData> notBought;
    notBought.data.id = 2;
    notBought.data.version = 201;
    RecordingFilesWindow start;
    requestStartDownload(notBought, {}, start);
    // Only the final event is checked, so the wording of a message before it is left open.
    EXPECT_EQ(start.events.back(), "end 0");

    // An unknown game ends with 0 and shows no message at all.
    global.currentGameId = 42;
    EXPECT_EQ(run([&](RequestWindow& w) { requestGame(global, w); }), std::vector<std::string>{"end 0"});
}

}  // namespace
