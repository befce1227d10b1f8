/*
 * Drives a devstore inside the test process through the client's own transport and decoders, and
 * through a plain HTTPS client for GET requests. Each test has a store of its own; the Devstore
 * helpers post forms and decode the replies, PaidFiles adds signed file addresses and the bytes on
 * disk, and SlowDownloads does the same over a throttled line. Tests also reach past the network
 * into the store's database, to mark orders paid or withdraw a file, and then check what the
 * replies say. File addresses come from the order-files replies, so a payment has to precede a
 * download.
 */
#include "devstore/devstore_server.h"

#include "devstore/paid_files.h"
#include "devstore/picture.h"
#include "devstore/qr_picture.h"
#include "devstore_fixture.h"
#include "held_downloads.h"
#include "service/game_info.h"
#include "service/home_data.h"
#include "service/order_files.h"
#include "service/order_records.h"
#include "service/service_reply.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using devstore_testing::hwidOf;
using devstore_testing::kVerify;
using devstore_testing::RunningStore;

struct Envelope {
    int32_t code = 0;
    std::string message;
    static constexpr auto jsonFields() {
        return std::tuple{json::field("code", &Envelope::code), json::field("message", &Envelope::message)};
    }
};

// The type only shapes the reply's data, so a refusal, whose code and message lie outside it, can
// be read with whichever type the call would give on success. An unusable result fails the test
// without stopping it, and the decoded reply is still returned for the caller's checks.
template <typename T>
ServiceReply<T> decoded(const TransferResult& result) {
    EXPECT_TRUE(isUsableReply(result)) << result.status << " " << result.body;
    ServiceReply<T> reply;
    json::decode(result.body, reply);
    return reply;
}

// GoogleTest builds a new fixture, and with it a new store, for each test, so orders, members and
// counters do not carry over. hwid is the identifier of kVerify, because the catalogue call sends
// both and the store refuses a pair that does not match.
class Devstore : public ::testing::Test {
protected:
    explicit Devstore(std::uint64_t filesBytesPerSecond = 0)
        : store(devstore_testing::smallCatalogueText(), filesBytesPerSecond) {}

    RunningStore store;
    const std::string hwid = hwidOf(kVerify);

    // Ids are text, so a test can send ones the store must refuse, and plugins is a
    // comma-separated list such as "1002,1001". The whole reply comes back with its code
    // unchecked; an empty who stands for this machine.
    ServiceReply<CreateOrderResult> createOrder(const std::string& gameId, const std::string& versionId,
                                                const std::string& plugins, const std::string& payby = "1",
                                                const std::string& who = "") {
        return decoded<CreateOrderResult>(store.post("/game/v2/create", {{"channel", "main"},
                                                                         {"gameid", gameId},
                                                                         {"versionid", versionId},
                                                                         {"pluginsid", plugins},
                                                                         {"hwid", who.empty() ? hwid : who},
                                                                         {"payby", payby}}));
    }

    // Expects code 200, so tests of refused status requests post to the address themselves.
    int16_t status(const std::string& order) {
        const auto reply = decoded<PayStatus>(store.post("/game/v2/status/" + order, {{"hwid", hwid}}));
        EXPECT_EQ(reply.code, 200) << reply.message;
        return reply.data.status;
    }

    ServiceReply<OrderFilesData> orderFiles(const std::string& order, const std::string& who = "") {
        return decoded<OrderFilesData>(
            store.post("/game/v2/download", {{"order", order}, {"hwid", who.empty() ? hwid : who}}));
    }

    ServiceReply<HomeData> catalogue() {
        return decoded<HomeData>(
            store.post("/game/v2", {{"channel", "main"}, {"hwid", hwid}, {"verify", kVerify}}));
    }

    // Makes a new order at each call and pays it in the database, without the payment pages.
    // Version 101 with plugin 1001 brings two files, alpha-setup.bin and alpha-music.bin, on which
    // the file tests rely.
    std::string paidOrder() {
        const auto created = createOrder("1", "101", "1001");
        EXPECT_EQ(created.code, 200) << created.message;
        EXPECT_EQ(store.server().db().markPaid(created.data.order), devstore::PayOutcome::Paid);
        return created.data.order;
    }
};

TEST_F(Devstore, CatalogueListsEveryGameWithPicturesOfItsOwn) {
    const auto reply = catalogue();
    ASSERT_EQ(reply.code, 200) << reply.message;
    EXPECT_EQ(reply.data.advanced, 0);
    const StoreOptions& options = reply.data.options;
    EXPECT_EQ(options.alipay, 1);
    EXPECT_EQ(options.wxpay, 1);
    EXPECT_EQ(options.pack, 1);
    EXPECT_FLOAT_EQ(options.price, 99.0f);
    EXPECT_EQ(options.advice, store.server().baseUrl() + "/service");
    ASSERT_EQ(reply.data.items.size(), 3u);
    EXPECT_FALSE(reply.data.items[2].visible);  // hidden games still travel; the client leaves them out

    auto cli = store.client();
    // One logo and one icon of different games are fetched, which also checks the two sizes, 200
    // and 128 pixels square. Get takes a path, so the base address is cut off the picture's URL.
    for (const auto& [url, side] :
         {std::pair{reply.data.items[0].logo, 200}, std::pair{reply.data.items[1].icon, 128}}) {
        ASSERT_TRUE(url.starts_with(store.server().baseUrl())) << url;
        const auto res = cli->Get(url.substr(store.server().baseUrl().size()));
        ASSERT_TRUE(res);
        EXPECT_EQ(res->get_header_value("Content-Type"), "image/png");
        const auto picture = devstore::decodePng(res->body);
        ASSERT_TRUE(picture) << url;
        EXPECT_EQ(picture->width, side);
        EXPECT_EQ(picture->height, side);
    }
}

// Each request is counted under its client's address and its path, whatever became of it.
TEST_F(Devstore, CountsTheRequestsOfEachClientToEachPath) {
    catalogue();
    catalogue();
    store.client()->Get("/images/1/logo.png?size=big");
    store.client()->Get("/no/such/path");
    // The counts hold the path without its query and include the path that does not exist. The two
    // GET requests come from separate client objects but count under one client, since the key is
    // the address without a port.
    const devstore::DevstoreServer::ClientRequests expected = {
        {"127.0.0.1", {{"/game/v2", 2}, {"/images/1/logo.png", 1}, {"/no/such/path", 1}}}};
    EXPECT_EQ(store.server().clientRequests(), expected);
}

TEST_F(Devstore, CatalogueRefusesAnIdentifierThatIsNotTheDigestOfTheDescription) {
    // A well-formed identifier that belongs to another description gives 403, as does an empty
    // description; text that is no identifier at all gives 400.
    const struct {
        std::string hwid, verify;
        int32_t code;
    } cases[] = {
        {hwidOf("another machine"), kVerify, 403},
        {"not-an-identifier", kVerify, 400},
        {hwidOf(kVerify), "", 403},
    };
    for (const auto& c : cases) {
        const auto reply = decoded<HomeData>(
            store.post("/game/v2", {{"channel", "main"}, {"hwid", c.hwid}, {"verify", c.verify}}));
        EXPECT_EQ(reply.code, c.code) << c.hwid;
        EXPECT_FALSE(reply.message.empty());
        EXPECT_TRUE(reply.data.items.empty());
    }
}

TEST_F(Devstore, GameDetailsCarryVersionsPluginsGiftAndSlides) {
    const auto reply = decoded<GameInfo>(
        store.post("/game/v2/game", {{"channel", "main"}, {"gameid", "1"}, {"hwid", hwid}}));
    ASSERT_EQ(reply.code, 200);
    const GameProfile& game = reply.data.game;
    EXPECT_EQ(reply.data.id, 1);
    EXPECT_EQ(game.title, "星落远征");
    EXPECT_EQ(game.gift, "赠送限定坐骑");
    ASSERT_EQ(game.items.size(), 2u);
    EXPECT_FLOAT_EQ(game.items[0].price, 68.5f);
    EXPECT_FALSE(game.items[1].visible);
    ASSERT_EQ(game.plugins.size(), 2u);
    EXPECT_TRUE(game.plugins[1].selected);
    ASSERT_EQ(game.slides.size(), 2u);

    auto cli = store.client();
    const auto slide = cli->Get(game.slides[1].substr(store.server().baseUrl().size()));
    ASSERT_TRUE(slide);
    const auto picture = devstore::decodePng(slide->body);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->width, 720);
    EXPECT_EQ(picture->height, 405);
    // The game lists two slides, so a number past them has to give 404 and not a picture.
    const auto missing = cli->Get("/images/1/slide-3.png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
}

TEST_F(Devstore, UnknownGameIsRefusedWithAMessage) {
    // Text that is no number and an empty id get the same 404 as unknown numbers here, unlike the
    // create call, where the game id "x" gives 400.
    for (const char* id : {"99", "999", "abc", ""}) {
        const auto reply = decoded<GameInfo>(
            store.post("/game/v2/game", {{"channel", "main"}, {"gameid", id}, {"hwid", hwid}}));
        EXPECT_EQ(reply.code, 404) << id;
        EXPECT_EQ(reply.message, "游戏不存在或已下架！");
    }
}

TEST_F(Devstore, CreateRefusesWhatARealStoreWouldRefuse) {
    // What is well formed but not on offer gives 404, even a version that exists under another
    // game. What the store cannot accept as a form gives 400: the same plugin twice, an empty
    // entry after a comma, an unknown or empty pay method, or a game id that is no number.
    const struct {
        const char *game, *version, *plugins, *payby;
        int32_t code;
    } cases[] = {
        {"7", "101", "", "1", 404},      // unknown game
        {"1", "201", "", "1", 404},      // a version of another game
        {"1", "101", "2001", "1", 404},  // a plugin of no game
        {"1", "101", "1001,1001", "1", 400}, {"1", "101", "1001,", "1", 400},
        {"1", "101", "", "3", 400},  // no such pay method
        {"1", "101", "", "", 400},           {"x", "101", "", "1", 400},
    };
    for (const auto& c : cases) {
        const auto reply = createOrder(c.game, c.version, c.plugins, c.payby);
        EXPECT_EQ(reply.code, c.code) << c.game << "/" << c.version << "/" << c.plugins << "/" << c.payby;
        EXPECT_FALSE(reply.message.empty());
        EXPECT_TRUE(reply.data.order.empty());
    }
    // A refusal must leave nothing behind: after all eight cases the machine still has no order.
    EXPECT_TRUE(store.server().db().ordersOf(hwid).empty());
}

TEST_F(Devstore, OrdersListTheNamesAndTheTotalOfWhatWasBought) {
    // The plugins are named in reverse, and the list below shows them in the order of the request:
    // 1002 first, then 1001.
    const auto first = createOrder("1", "101", "1002,1001", "2");
    ASSERT_EQ(first.code, 200) << first.message;
    EXPECT_EQ(first.data.url, store.server().baseUrl() + "/qrcode");
    const auto second = createOrder("2", "201", "");
    ASSERT_EQ(second.code, 200);
    EXPECT_NE(first.data.order, second.data.order);
    createOrder("2", "201", "", "1", hwidOf("someone else"));

    const auto reply = decoded<OrdersData>(store.post("/game/v2/orders", {{"hwid", hwid}}));
    ASSERT_EQ(reply.code, 200);
    ASSERT_EQ(reply.data.orders.size(), 2u);  // only this machine's, newest first
    const OrderInfo& order = reply.data.orders[1];
    EXPECT_EQ(order.order, first.data.order);
    EXPECT_EQ(order.status, 0);
    EXPECT_EQ(order.game.name, "星落远征");
    EXPECT_EQ(order.version.name, "标准版");
    ASSERT_EQ(order.plugins.size(), 2u);
    EXPECT_EQ(order.plugins[0].name, "新手礼包");
    EXPECT_EQ(order.plugins[1].name, "原声音乐集");
    EXPECT_EQ(order.payby, 2);
    // The version and both plugins: 68.5 + 6.5 + 12 = 87.
    EXPECT_FLOAT_EQ(order.price, 68.5f + 6.5f + 12.0f);
    EXPECT_EQ(order.qrcode, first.data.url);
    // Nineteen characters are the length of a time such as 2024-01-31 23:59:59; pay_at stays empty
    // until payment.
    EXPECT_EQ(order.create_at.size(), 19u);
    EXPECT_TRUE(order.pay_at.empty());
}

TEST_F(Devstore, QrPictureEncodesThePaymentAddressOfTheOrder) {
    const auto created = createOrder("1", "101", "");
    const TransferResult result =
        postForm(created.data.url, {{"order", created.data.order}, {"hwid", hwid}}, {});
    ASSERT_TRUE(isUsableReply(result));
    EXPECT_EQ(result.rawHeader.find("application/json"), std::string::npos);
    EXPECT_NE(result.rawHeader.find("image/png"), std::string::npos);
    EXPECT_TRUE(devstore::decodePng(result.body));
    // Comparing bytes works because the test draws the same text with the store's own qrPng; the
    // text is the address of the payment page, with the order number at its end.
    EXPECT_EQ(result.body, devstore::qrPng(store.server().baseUrl() + "/pay/" + created.data.order));
}

TEST_F(Devstore, QrPictureOfAnOrderThatIsNotTheCallersIsAJsonRefusal) {
    const auto created = createOrder("1", "101", "");
    // An unknown order and somebody else's order get the same code and message, so the reply does
    // not reveal that the second one exists.
    for (const auto& [order, who] : {std::pair{std::string("19990101000000000001"), hwid},
                                     std::pair{created.data.order, hwidOf("someone else")}}) {
        const TransferResult result = postForm(created.data.url, {{"order", order}, {"hwid", who}}, {});
        ASSERT_TRUE(isUsableReply(result));
        // The same address answers with a picture or with JSON, and the content type is what tells
        // them apart.
        EXPECT_NE(result.rawHeader.find("application/json"), std::string::npos);
        const auto reply = decoded<NoData>(result);
        EXPECT_EQ(reply.code, 404);
        EXPECT_EQ(reply.message, "订单不存在！");
    }
}

TEST_F(Devstore, PaymentSimulatorTakesAnOrderFromCreatedThroughScannedToPaid) {
    const auto created = createOrder("1", "101", "");
    const std::string order = created.data.order;
    EXPECT_EQ(status(order), 0);

    auto cli = store.client();
    // Merely opening the page counts as the scan and moves the order from 0 to 1; the confirming
    // POST then moves it on to 2.
    const auto page = cli->Get("/pay/" + order);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("确认支付"), std::string::npos);
    EXPECT_EQ(status(order), 1);

    const auto confirmed = cli->Post("/pay/" + order + "/confirm", "", "application/x-www-form-urlencoded");
    ASSERT_TRUE(confirmed);
    EXPECT_NE(confirmed->body.find("支付成功"), std::string::npos);
    EXPECT_EQ(status(order), 2);

    // Opening the address again does not take a paid order back.
    cli->Get("/pay/" + order);
    EXPECT_EQ(status(order), 2);
    const auto orders = decoded<OrdersData>(store.post("/game/v2/orders", {{"hwid", hwid}}));
    ASSERT_EQ(orders.data.orders.size(), 1u);
    EXPECT_EQ(orders.data.orders[0].status, 2);
    EXPECT_FALSE(orders.data.orders[0].pay_at.empty());
}

TEST_F(Devstore, StatusOfAnUnknownOrderIsRefused) {
    const auto created = createOrder("1", "101", "");
    for (const auto& [order, who] :
         {std::pair{std::string("123"), hwid}, std::pair{created.data.order, hwidOf("someone else")}}) {
        const auto reply = decoded<PayStatus>(store.post("/game/v2/status/" + order, {{"hwid", who}}));
        EXPECT_EQ(reply.code, 404);
        EXPECT_EQ(reply.message, "订单不存在！");
    }
}

TEST_F(Devstore, OrderFilesOnlyForAPaidOrderOfTheCaller) {
    // Plugin 1002 has no file of its own, so the paid order lists two files for three things
    // bought.
    const auto created = createOrder("1", "101", "1001,1002");
    const auto unpaid = orderFiles(created.data.order);
    // The owner is told that payment is missing; the other machine, below, gets 404 even though
    // the order is then paid.
    EXPECT_EQ(unpaid.code, 402);
    EXPECT_EQ(unpaid.message, "订单尚未支付，无法下载！");
    EXPECT_TRUE(unpaid.data.files.empty());

    ASSERT_EQ(store.server().db().markPaid(created.data.order), devstore::PayOutcome::Paid);
    EXPECT_EQ(orderFiles(created.data.order, hwidOf("someone else")).code, 404);

    const auto paid = orderFiles(created.data.order);
    ASSERT_EQ(paid.code, 200) << paid.message;
    EXPECT_EQ(paid.data.id, 1);
    EXPECT_EQ(paid.data.version, 101);
    ASSERT_EQ(paid.data.files.size(), 2u);  // the version's installer and the soundtrack plugin's file
    EXPECT_EQ(paid.data.files[0].file, "alpha-setup.bin");
    EXPECT_EQ(paid.data.files[1].file, "alpha-music.bin");
    EXPECT_TRUE(paid.data.files[0].url.starts_with(store.server().baseUrl() + "/files/alpha-setup.bin?t="));
}

TEST_F(Devstore, PaidMembershipMakesTheMachineAMemberWhoGetsFilesWithoutAnOrder) {
    const auto vip = decoded<CreateOrderResult>(
        store.post("/game/v2/createvip", {{"channel", "main"}, {"hwid", hwid}, {"payby", "2"}}));
    ASSERT_EQ(vip.code, 200) << vip.message;
    // Before the membership is paid, the member-files call is an ordinary create, refused for its plugin "1".
    EXPECT_EQ(createOrder("1", "101", "1", "1").code, 404);
    // An order for the membership changes nothing until it is paid.
    EXPECT_EQ(catalogue().data.advanced, 0);

    ASSERT_EQ(store.server().db().markPaid(vip.data.order), devstore::PayOutcome::Paid);
    EXPECT_EQ(catalogue().data.advanced, 1);
    const auto orders = decoded<OrdersData>(store.post("/game/v2/orders", {{"hwid", hwid}}));
    EXPECT_EQ(orders.data.advanced, 1);
    ASSERT_EQ(orders.data.orders.size(), 1u);
    // The membership travels in the order list as an order for kMembershipGameId and, as the check
    // of its files shows, brings none itself.
    EXPECT_EQ(orders.data.orders[0].game.id, kMembershipGameId);
    EXPECT_EQ(orders.data.orders[0].game.name, "永久会员");
    EXPECT_FLOAT_EQ(orders.data.orders[0].price, 99.0f);
    EXPECT_TRUE(orderFiles(vip.data.order).data.files.empty());

    // The member-files call: the create endpoint with "pluginsid" and "payby" fixed to 1.
    const auto files = decoded<OrderFilesData>(store.post("/game/v2/create", {{"channel", "main"},
                                                                              {"gameid", "2"},
                                                                              {"versionid", "201"},
                                                                              {"pluginsid", "1"},
                                                                              {"hwid", hwid},
                                                                              {"payby", "1"}}));
    // Code 201 marks a reply that carries files, where the same endpoint gives 200 for an order it
    // created.
    EXPECT_EQ(files.code, 201) << files.message;
    EXPECT_EQ(files.data.id, 2);
    EXPECT_EQ(files.data.version, 201);
    ASSERT_EQ(files.data.files.size(), 1u);
    EXPECT_EQ(files.data.files[0].file, "beta-setup.bin");

    EXPECT_EQ(createOrder("9", "1", "1").code, 404);
    const auto again = decoded<CreateOrderResult>(
        store.post("/game/v2/createvip", {{"channel", "main"}, {"hwid", hwid}, {"payby", "1"}}));
    EXPECT_EQ(again.code, 409);
}

TEST_F(Devstore, StartNoticeNeedsAPurchaseOfThatVersion) {
    const FormFields notice{{"channel", "main"}, {"hwid", hwid}, {"gameid", "1"}, {"versionid", "101"}};
    const auto before = decoded<NoData>(store.post("/game/v2/startdl", notice));
    EXPECT_EQ(before.code, 403);
    EXPECT_EQ(before.message, "您尚未购买该游戏，无法下载！");

    paidOrder();
    const auto after = decoded<NoData>(store.post("/game/v2/startdl", notice));
    EXPECT_EQ(after.code, 200);
    // Only the accepted notice is counted; the one refused before the purchase left no trace.
    EXPECT_EQ(store.server().db().downloadCount(hwid), 1);
    // The purchase covers version 101 alone, so 102 of the same game is refused.
    const auto otherVersion = decoded<NoData>(store.post(
        "/game/v2/startdl", {{"channel", "main"}, {"hwid", hwid}, {"gameid", "1"}, {"versionid", "102"}}));
    EXPECT_EQ(otherVersion.code, 403);
}

TEST_F(Devstore, ReportIsRecordedAndAnsweredWithAUsableReply) {
    const TransferResult result =
        store.post("/newgames/report.php", {{"channel", "main"}, {"hwid", hwid}, {"verify", kVerify}});
    EXPECT_TRUE(isUsableReply(result));
    EXPECT_EQ(store.server().db().reportCount(hwid), 1);
}

TEST_F(Devstore, UnknownPathsAndOversizedBodiesAreRefused) {
    EXPECT_EQ(store.post("/game/v2/nothing", {{"hwid", hwid}}).status, 404);
    // The padding makes the form larger than 70,000 bytes. The check leaves open how the store
    // refuses, by HTTP status or by a JSON code, and fails only for a usable reply with code 200.
    const TransferResult big =
        store.post("/game/v2/orders", {{"hwid", hwid}, {"pad", std::string(70000, 'x')}});
    EXPECT_FALSE(isUsableReply(big) && big.body.find("\"code\":200") != std::string::npos) << big.body;
}

// ---- the paid-files host ----

class PaidFiles : public Devstore {
protected:
    using Devstore::Devstore;

    // Each call makes and pays an order, then returns the path and query of the address, signature
    // included, without the host. Only a file of that order can be asked for; another name fails
    // the test and gives an empty string.
    std::string fileUrl(const std::string& name) {
        const auto files = orderFiles(paidOrder());
        for (const auto& f : files.data.files) {
            if (f.file == name)
                return f.url.substr(store.server().baseUrl().size());
        }
        ADD_FAILURE() << name << " is not among the order's files";
        return {};
    }
    std::string onDisk(const std::string& name) {
        std::ifstream in(store.folder().filesDir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(PaidFiles, RangesAreAnsweredFromTheFileOnDisk) {
    const std::string path = fileUrl("alpha-setup.bin");
    const std::string file = onDisk("alpha-setup.bin");
    const size_t size = file.size();
    ASSERT_EQ(size, 256u * 1024);
    const std::string total = "/" + std::to_string(size);
    // With 262,144 bytes the last position is 262,143. A suffix range of 10 starts at 262,134, one
    // longer than the file starts at 0 and is still a 206, and an end past the file is cut to
    // 262,143. A start at 262,144 or a suffix of 0 selects nothing, giving 416 with the size after
    // the asterisk.
    const struct {
        std::string range;
        int status;
        size_t first, length;
        std::string contentRange;
    } cases[] = {
        {"", 200, 0, size, ""},
        {"bytes=0-99", 206, 0, 100, "bytes 0-99" + total},
        {"bytes=1000-", 206, 1000, size - 1000, "bytes 1000-" + std::to_string(size - 1) + total},
        {"bytes=-10", 206, size - 10, 10,
         "bytes " + std::to_string(size - 10) + "-" + std::to_string(size - 1) + total},
        {"bytes=-999999999", 206, 0, size, "bytes 0-" + std::to_string(size - 1) + total},
        {"bytes=200000-999999999", 206, 200000, size - 200000,
         "bytes 200000-" + std::to_string(size - 1) + total},
        {"bytes=" + std::to_string(size) + "-", 416, 0, 0, "bytes */" + std::to_string(size)},
        {"bytes=-0", 416, 0, 0, "bytes */" + std::to_string(size)},
        {"bytes=0-9,20-29", 200, 0, size, ""},  // several ranges: the whole file
        // httplib refuses what it cannot parse before the request reaches the store
        {"bytes=9-0", 416, 0, 0, ""},
        {"items=0-9", 416, 0, 0, ""},
    };
    auto cli = store.client();
    // Adds up the bodies of the 200 and 206 replies; the store's counter must agree, so refused
    // ranges add nothing to it.
    std::uint64_t sent = 0;
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (!c.range.empty())
            headers.emplace("Range", c.range);
        const auto res = cli->Get(path, headers);
        ASSERT_TRUE(res) << c.range;
        EXPECT_EQ(res->status, c.status) << c.range;
        EXPECT_EQ(res->get_header_value("Content-Range"), c.contentRange) << c.range;
        if (c.status != 416) {
            // EXPECT_TRUE on the comparison keeps a failure from printing up to 256 KiB of bytes.
            EXPECT_TRUE(res->body == file.substr(c.first, c.length)) << c.range;
            EXPECT_EQ(res->get_header_value("Accept-Ranges"), "bytes");
            sent += res->body.size();
        }
    }
    EXPECT_EQ(store.server().fileBytesSent(), sent) << "what was sent, and only that, is counted";
}

TEST_F(PaidFiles, SegmentedDownloadMatchesTheFileOnDisk) {
    const std::string path = fileUrl("alpha-setup.bin");
    const size_t size = 256 * 1024;
    std::string joined;
    auto cli = store.client();
    // Four parts of 65,536 bytes: 0-65535, 65536-131071, 131072-196607 and 196608-262143. A range
    // includes its end, hence the minus one; without it neighbouring parts would overlap by a
    // byte.
    for (size_t first = 0; first < size; first += size / 4) {
        const auto res = cli->Get(
            path, {{"Range", "bytes=" + std::to_string(first) + "-" + std::to_string(first + size / 4 - 1)}});
        ASSERT_TRUE(res);
        ASSERT_EQ(res->status, 206);
        joined += res->body;
    }
    EXPECT_EQ(devstore_testing::sha256Hex(joined),
              devstore_testing::sha256OfFile(store.folder().filesDir / "alpha-setup.bin"));
    std::string expected(size, '\0');
    // The file's content is made from its name and the offset, so the test can produce the
    // expected bytes itself and would notice a file damaged on disk, which the comparison of
    // hashes above cannot.
    devstore::fillPaidBytes("alpha-setup.bin", 0, expected.data(), size);
    EXPECT_TRUE(joined == expected);
}

TEST_F(PaidFiles, OnlyAddressesHandedOutByTheStoreWork) {
    const std::string path = fileUrl("alpha-setup.bin");
    auto cli = store.client();
    // The signature belongs to the file name, so it fails with 403 once a character changes or it
    // is moved to another file; the second case swaps the last character for one that surely
    // differs. A name the store does not have gives 404 even with a signature attached, and so
    // does the one with an encoded slash.
    const struct {
        std::string path;
        int status;
    } cases[] = {
        {path, 200},
        {path.substr(0, path.size() - 1) + (path.back() == '0' ? "1" : "0"), 403},
        {"/files/alpha-setup.bin", 403},
        {"/files/beta-setup.bin" + path.substr(path.find('?')), 403},  // another file's signature
        {"/files/nothing.bin" + path.substr(path.find('?')), 404},
        {"/files/..%2Fsecret" + path.substr(path.find('?')), 404},
    };
    for (const auto& c : cases) {
        const auto res = cli->Get(c.path);
        ASSERT_TRUE(res) << c.path;
        EXPECT_EQ(res->status, c.status) << c.path;
    }
}

// With a lifetime, an address works until the end it carries, which is signed with the name: a later end
// written in does not make it work again, and addresses without an end are no longer taken.
// Each listed file carries the SHA-256 of the store's bytes, which a changed file on the host does not
// change: that is what a client checks its download against.
TEST_F(PaidFiles, ListedFilesCarryTheHashOfTheStoresBytes) {
    const auto files = orderFiles(paidOrder()).data.files;
    ASSERT_FALSE(files.empty());
    for (const auto& f : files) {
        EXPECT_EQ(f.sha256, devstore_testing::sha256OfFile(store.folder().filesDir / f.file)) << f.file;
        EXPECT_EQ(f.sha256.size(), 64u) << f.file;
    }
    {
        // Opening for input as well keeps the file from being truncated, so one byte at offset 10
        // changes and the size stays the same.
        std::ofstream tamper(store.folder().filesDir / files[0].file, std::ios::binary | std::ios::in);
        tamper.seekp(10);
        tamper.put('!');
    }
    // A new order is listed after the change and still carries the old hash, while the hash of the
    // file on disk has moved away from it.
    EXPECT_EQ(orderFiles(paidOrder()).data.files[0].sha256, files[0].sha256);
    EXPECT_NE(devstore_testing::sha256OfFile(store.folder().filesDir / files[0].file), files[0].sha256);
}

// The file's tag lets a download that goes on under another address ask for the rest of the same file:
// a range with the file's own tag is answered as a range, one with another tag with the whole file.
TEST_F(PaidFiles, ARangeForTheSameFileIsAnsweredAndOneForAnotherGetsTheWholeFile) {
    const std::string path = fileUrl("alpha-setup.bin");
    auto cli = store.client();
    const auto first = cli->Get(path);
    ASSERT_TRUE(first);
    const std::string etag = first->get_header_value("ETag");
    ASSERT_GE(etag.size(), 3u);
    // The tag starts with the quote itself, not with W/, so it is a strong one, as If-Range
    // requires.
    EXPECT_EQ(etag.front(), '"');
    const struct {
        std::string ifRange;
        int status;
    } cases[] = {{etag, 206}, {"\"another\"", 200}, {"Wed, 21 Oct 2015 07:28:00 GMT", 200}};
    for (const auto& c : cases) {
        // Bytes 1000 to 1999 are 1,000 bytes; a tag that does not match, or this date, makes the
        // store ignore the range and send all 262,144.
        const auto res = cli->Get(path, {{"Range", "bytes=1000-1999"}, {"If-Range", c.ifRange}});
        ASSERT_TRUE(res) << c.ifRange;
        EXPECT_EQ(res->status, c.status) << c.ifRange;
        EXPECT_EQ(res->body.size(), c.status == 206 ? 1000u : 256u * 1024) << c.ifRange;
        EXPECT_EQ(res->get_header_value("ETag"), etag);
    }
}

TEST_F(PaidFiles, AnAddressWithALifetimeWorksUntilItsEnd) {
    std::int64_t now = 1'000'000;
    // The store's clock is the variable now, read through the reference, so the cases below move
    // time by assigning to it. The lifetime has to be set before the address is made, because the
    // end is fixed then: 1,000,000 + 60 = 1,000,060.
    store.server().service().setFileTokenLifetime(60, [&] { return now; });
    const std::string path = fileUrl("alpha-setup.bin");
    ASSERT_NE(path.find("&e=1000060"), std::string::npos) << path;
    // Keeps the signature and drops the end, for the cases that leave it out or write in another.
    const std::string unsigned_ = path.substr(0, path.find("&e="));
    auto cli = store.client();
    // The end itself still counts as valid: 1,000,060 works and 1,000,061 does not. The end
    // 1000999 lies in the future, yet is refused because it is not the one that was signed.
    const struct {
        const char* what;
        std::int64_t at;
        std::string path;
        int status;
    } cases[] = {
        {"at once", 1'000'000, path, 200},
        {"at its end", 1'000'060, path, 200},
        {"a second later", 1'000'061, path, 403},
        {"given a later end", 1'000'061, unsigned_ + "&e=1000999", 403},
        {"without its end", 1'000'000, unsigned_, 403},
        {"an end that is no number", 1'000'000, unsigned_ + "&e=soon", 403},
    };
    for (const auto& c : cases) {
        now = c.at;
        const auto res = cli->Get(c.path);
        ASSERT_TRUE(res) << c.what;
        EXPECT_EQ(res->status, c.status) << c.what;
    }
    now = 1'000'061;
    // Listing the files again signs a new end, 1,000,061 + 60 = 1,000,121, so a client with an
    // expired address can ask for another.
    const std::string fresh = fileUrl("alpha-setup.bin");
    EXPECT_NE(fresh, path);
    EXPECT_EQ(cli->Get(fresh)->status, 200) << "the store hands out a fresh address";
}

// A file withdrawn from sale leaves the order-files replies, an order's and a member's alike, while an
// address handed out before goes on working until its end; listed again, it is handed out again.
TEST_F(PaidFiles, AWithdrawnFileIsNotListedUntilItIsListedAgain) {
    const std::string before = fileUrl("alpha-setup.bin");
    const std::string order = paidOrder();
    const auto names = [](const ServiceReply<OrderFilesData>& reply) {
        // An order's list comes with code 200 and a member's with 201; dividing by 100 accepts
        // both.
        EXPECT_EQ(reply.code / 100, 2) << reply.message;
        std::vector<std::string> listed;
        for (const auto& f : reply.data.files)
            listed.push_back(f.file);
        return listed;
    };
    const auto memberFiles = [&] {
        return decoded<OrderFilesData>(store.post("/game/v2/create", {{"channel", "main"},
                                                                      {"gameid", "1"},
                                                                      {"versionid", "102"},
                                                                      {"pluginsid", "1"},
                                                                      {"hwid", hwid},
                                                                      {"payby", "1"}}));
    };
    // Must come before memberFiles is called: without membership the same request is an ordinary
    // create and is refused for its plugin "1".
    ASSERT_EQ(store.server().db().markPaid(
                  decoded<CreateOrderResult>(
                      store.post("/game/v2/createvip", {{"channel", "main"}, {"hwid", hwid}, {"payby", "1"}}))
                      .data.order),
              devstore::PayOutcome::Paid);
    using Names = std::vector<std::string>;

    ASSERT_TRUE(store.server().db().setFileListed("alpha-setup.bin", false));
    EXPECT_EQ(names(orderFiles(order)), Names{"alpha-music.bin"});
    // Version 102 otherwise has two files, alpha-setup.bin and empty.bin; withdrawal removes the
    // first for members too.
    EXPECT_EQ(names(memberFiles()), Names{"empty.bin"});
    auto cli = store.client();
    const auto res = cli->Get(before);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200) << "handed out before it was withdrawn";

    ASSERT_TRUE(store.server().db().setFileListed("alpha-setup.bin", true));
    EXPECT_EQ(names(orderFiles(order)), (Names{"alpha-setup.bin", "alpha-music.bin"}));
    EXPECT_EQ(names(memberFiles()), (Names{"alpha-setup.bin", "empty.bin"}));
}

TEST_F(PaidFiles, AnEmptyFileAndTheReferrerPage) {
    auto cli = store.client();
    const auto member = store.server().db().markPaid(
        decoded<CreateOrderResult>(
            store.post("/game/v2/createvip", {{"channel", "main"}, {"hwid", hwid}, {"payby", "1"}}))
            .data.order);
    ASSERT_EQ(member, devstore::PayOutcome::Paid);
    const auto files = decoded<OrderFilesData>(store.post("/game/v2/create", {{"channel", "main"},
                                                                              {"gameid", "1"},
                                                                              {"versionid", "102"},
                                                                              {"pluginsid", "1"},
                                                                              {"hwid", hwid},
                                                                              {"payby", "1"}}));
    ASSERT_EQ(files.data.files.size(), 2u);
    const std::string empty = files.data.files[1].url.substr(store.server().baseUrl().size());
    const auto res = cli->Get(empty);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);
    EXPECT_TRUE(res->body.empty());

    const auto page = cli->Get("/getfiles");
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
}

}  // namespace

// ---- many slow downloads at once ----

using devstore::kFileTransfers;
// Slow enough that no held download of the 256 KiB file can finish while a test holds it.
constexpr std::uint64_t kSlowLine = 2 * 1024;
// What a request is given before it counts as unanswered: a store busy but not starved answers well
// within it.
constexpr auto kGenerous = std::chrono::seconds(20);
// Held downloads outlast the waits of a starved test, the client's store limits included, and then end.
constexpr auto kHoldAtMost = std::chrono::seconds(90);

class SlowDownloads : public PaidFiles {
protected:
    // At 2,048 bytes a second the 262,144 bytes of the file take 128 seconds, longer than the 90
    // for which kHoldAtMost holds a download.
    SlowDownloads() : PaidFiles(kSlowLine) {}

    // As many downloads of one file as the store sends at once, half reading slowly, half not at all.
    std::unique_ptr<devstore_testing::HeldDownloads> holdAllTransfers(const std::string& path) {
        // Even positions do not read at all and odd ones read slowly, so both kinds of stalled
        // client take up places.
        std::vector<devstore_testing::Reading> readings;
        for (size_t i = 0; i < kFileTransfers; ++i) {
            readings.push_back(i % 2 ? devstore_testing::Reading::Slowly
                                     : devstore_testing::Reading::NotAtAll);
        }
        return std::make_unique<devstore_testing::HeldDownloads>(store, path, readings, kHoldAtMost);
    }
};

TEST_F(SlowDownloads, TheStoreAnswersWhileEveryFileConnectionIsHeld) {
    const std::string path = fileUrl("alpha-setup.bin");
    auto held = holdAllTransfers(path);
    // Headers on every held download mean that every place is taken; asking for the catalogue
    // earlier would prove nothing.
    EXPECT_EQ(held->waitForHeaders(kGenerous), kFileTransfers);

    // The client's own transport and limits: a starved store fails here as it fails the user.
    const auto reply = catalogue();
    EXPECT_EQ(reply.code, 200) << reply.message;
    EXPECT_EQ(reply.data.items.size(), 3u);
    // Had a held download ended meanwhile, the catalogue might have been answered with a place
    // free.
    EXPECT_EQ(held->endedEarly(), 0u);
}

TEST_F(SlowDownloads, OneFileConnectionTooManyIsToldToComeBackAndIsServedOnceOneEnds) {
    const std::string path = fileUrl("alpha-setup.bin");
    auto held = holdAllTransfers(path);
    // Fatal here: with a place still free the next request would be served and not refused.
    ASSERT_EQ(held->waitForHeaders(kGenerous), kFileTransfers);

    auto cli = store.client();
    cli->set_connection_timeout(kGenerous);
    cli->set_read_timeout(kGenerous);
    // A hundred bytes are sent quickly even on the slow line, and 206 or 503 tells served from
    // refused.
    const auto firstBytes = [&] { return cli->Get(path, {{"Range", "bytes=0-99"}}); };
    const auto refused = firstBytes();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 503);
    EXPECT_FALSE(refused->get_header_value("Retry-After").empty());
    EXPECT_EQ(held->endedEarly(), 0u);

    held->release();
    // The store takes a moment to notice that the held connections went.
    auto served = firstBytes();
    const auto giveUp = std::chrono::steady_clock::now() + kGenerous;
    // Goes on only while the answer is 503; a failed transfer, another status or the time limit
    // ends it, and the checks after it judge the last answer.
    while (served && served->status == 503 && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        served = firstBytes();
    }
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 206);
    EXPECT_TRUE(served->body == onDisk("alpha-setup.bin").substr(0, 100));
}
