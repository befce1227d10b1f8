#include "store/order_requests.h"

#include "store/store_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace store_test {
namespace {

const std::string kPayFailedText = "未知原因导致支付失败！\n请关闭软件并尝试再次打开！";
const std::string kPayFailed = "message(this): " + kPayFailedText;
const std::string kUnusable = "unusable(this): ";
const std::string kPayMethodWrong = "message(this): 未知原因导致支付方式错误！\n请关闭软件并尝试再次打开！";
const std::string kQueryFailedText = "未知原因导致查询失败！\n请关闭软件并尝试再次打开！";
const std::string kQueryFailed = "message(this): " + kQueryFailedText;

// Lets one loop drive both create requests, each with the path its reply must be prepared under.
struct CreateCall {
    const char* name;
    const char* path;
    std::function<void(CGlobal&, RequestWindow&)> run;
};

const std::vector<CreateCall> kCreateCalls = {
    {"create", "/game/v2/create", requestCreate},
    {"create membership", "/game/v2/createvip", requestCreateVip},
};

class RequestCreate : public StoreTest {
protected:
    RequestCreate() {
        global.currentGameId = 12;
        global.currentVersionId = 34;
        // The pay method must be an accepted one, or every test would stop before its request.
        global.payMethod = 2;
        // Marks the state before the call, so tests can see whether it was kept or replaced.
        global.createReply.data = {.order = "OLD", .url = "https://old"};
    }

    RecordingWindow<RequestWindow> window;
};

TEST_F(RequestCreate, FailureTable) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> events;
    };
    // A code that is missing, zero or negative leads to the fixed text even if the service sent a
    // message. Only a positive code other than 200 shows the service's words. The second row does
    // carry an order number, but without a code it must not be stored.
    const std::vector<Case> cases = {
        {"not usable", notUsable(), {kPayFailed, "end 0"}},
        {"no code", jsonReply(R"({"message":"无","data":{"order_sn":"N1"}})"), {kPayFailed, "end 0"}},
        {"code 0", jsonReply(R"({"code":0,"message":"零"})"), {kPayFailed, "end 0"}},
        {"negative code", jsonReply(R"({"code":-7,"message":"负"})"), {kPayFailed, "end 0"}},
        {"refused", jsonReply(R"({"code":402,"message":"库存不足"})"), {"message(this): 库存不足", "end 0"}},
    };
    for (const CreateCall& call : kCreateCalls) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(call.name) + ", " + c.name);
            server.reply(call.path, c.reply);
            RecordingWindow<RequestWindow> w;

            call.run(global, w);

            EXPECT_EQ(w.events, c.events);
            EXPECT_EQ(global.createReply.data.order, "OLD");
        }
    }
}

TEST_F(RequestCreate, SuccessReplacesCreateReplyWithTheAliasedKeys) {
    for (const CreateCall& call : kCreateCalls) {
        SCOPED_TRACE(call.name);
        // Both spellings are present on purpose. Only order_sn and qrurl may be read, and picking
        // up the plain order or url would yield "ignored".
        server.reply(call.path, jsonReply(R"({"code":200,"message":"ok","data":)"
                                          R"({"order":"ignored","url":"ignored","order_sn":"2024013100001",)"
                                          R"("qrurl":"https://pay.example/qr?id=1"}})"));
        RecordingWindow<RequestWindow> w;

        call.run(global, w);

        EXPECT_EQ(w.events, std::vector<std::string>{"end 1"});
        EXPECT_EQ(global.createReply.code, 200);
        EXPECT_EQ(global.createReply.data.order, "2024013100001");
        EXPECT_EQ(global.createReply.data.url, "https://pay.example/qr?id=1");
    }
}

// The QR dialog then finds no order and ends at once.
TEST_F(RequestCreate, ACode200WithoutDataStillSucceedsAndEmptiesTheOrder) {
    // The old order must not survive here. In contrast to the catalogue request, which decodes
    // over earlier attempts, a successful create replaces the stored reply as a whole, and absent
    // fields end up empty.
    server.reply("/game/v2/create", jsonReply(R"({"code":200,"message":"ok"})"));
    requestCreate(global, window);

    EXPECT_EQ(window.events, std::vector<std::string>{"end 1"});
    EXPECT_EQ(global.createReply.code, 200);
    EXPECT_EQ(global.createReply.data.order, "");
    EXPECT_EQ(global.createReply.data.url, "");
}

TEST_F(RequestCreate, APayMethodOtherThanAlipayOrWechatSendsNothing) {
    for (const CreateCall& call : kCreateCalls) {
        // The accepted values are 1 and 2, so 0 and 3 test both edges of that range.
        for (const int32_t payMethod : {999, 0, 3, -1}) {
            SCOPED_TRACE(std::string(call.name) + ", pay method " + std::to_string(payMethod));
            global.payMethod = payMethod;
            RecordingWindow<RequestWindow> w;

            call.run(global, w);

            EXPECT_EQ(w.events, (std::vector<std::string>{kPayMethodWrong, "end 0"}));
        }
    }
    // Checked once after both loops, because the log is never cleared in between: one request from
    // any combination would show up here.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(RequestCreate, BodyCarriesTheSelectionInOrder) {
    struct Case {
        const char* name;
        int32_t gameId;
        std::vector<int32_t> plugins;
        int32_t payMethod;
        std::string body;
    };
    const std::string tail = "&hwid=" + kHwid;
    // Plugin ids are joined by commas in the order chosen, not sorted, and the commas are
    // percent-encoded: {7, 3, 12} becomes 7%2C3%2C12. With no plugin the key stays, with an empty
    // value. For game id 999 the version is sent as 0, although the fixture's 34 is still
    // selected.
    const std::vector<Case> cases = {
        {"no plugin", 12, {}, 1, "channel=main&gameid=12&versionid=34&pluginsid=" + tail + "&payby=1"},
        {"three plugins in the order chosen",
         12,
         {7, 3, 12},
         2,
         "channel=main&gameid=12&versionid=34&pluginsid=7%2C3%2C12" + tail + "&payby=2"},
        {"membership", 999, {5}, 1, "channel=main&gameid=999&versionid=0&pluginsid=5" + tail + "&payby=1"},
    };
    server.reply("/game/v2/create", jsonReply(R"({"code":200,"data":{"order_sn":"1"}})"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // The version is left alone in all rows, so the 0 expected for game 999 has to come from
        // the request itself.
        global.currentGameId = c.gameId;
        global.selectedPlugins = c.plugins;
        global.payMethod = c.payMethod;
        RecordingWindow<RequestWindow> w;

        requestCreate(global, w);

        const ReceivedRequest received = onlyRequestTo("/game/v2/create");
        EXPECT_EQ(received.body, c.body);
        EXPECT_TRUE(isTimeQuery(received.query)) << received.query;
    }
}

TEST_F(RequestCreate, MembershipOrderSendsChannelHwidAndPayMethodOnly) {
    server.reply("/game/v2/createvip", jsonReply(R"({"code":200,"data":{"order_sn":"1"}})"));
    // Plugins, game and version are all set, which makes their absence from the body meaningful.
    global.selectedPlugins = {1, 2};
    requestCreateVip(global, window);

    EXPECT_EQ(onlyRequestTo("/game/v2/createvip").body, "channel=main&hwid=" + kHwid + "&payby=2");
}

// A reply that cannot be read is told with the request's own failure text, as one the opener adds no
// network message to; the order of the last success stays.
TEST_F(RequestCreate, AReplyThatCannotBeReadIsToldAndKeepsThePreviousOrder) {
    std::vector<UnreadableReply> cases = unreadableReplies();
    cases.push_back({"order number of another type", jsonReply(R"({"code":200,"data":{"order_sn":12345}})")});
    for (const CreateCall& call : kCreateCalls) {
        for (const UnreadableReply& c : cases) {
            SCOPED_TRACE(std::string(call.name) + ", " + c.name);
            server.reply(call.path, c.reply);
            RecordingWindow<RequestWindow> w;

            call.run(global, w);

            EXPECT_EQ(w.events, (std::vector<std::string>{kUnusable + kPayFailedText, "end 0"}));
            EXPECT_EQ(global.createReply.data.order, "OLD");
        }
    }
}

class RequestOrders : public StoreTest {
protected:
    RequestOrders() {
        global.ordersReply.code = 200;
        // Two empty orders stand for an earlier list, so a kept list can be told from a replaced
        // one by its size.
        global.ordersReply.data.orders.resize(2);
    }

    RecordingWindow<RequestWindow> window;
};

// As the code piece includes its own comma, "" leaves the key out. The orders have no index in the
// JSON, so the numbering seen by the tests must come from requestOrders.
std::string ordersReply(int count, const char* code = R"("code":200,)") {
    std::string orders;
    for (int i = 0; i < count; ++i) {
        orders += std::string(i ? "," : "") + R"({"order":"O)" + std::to_string(i + 1) +
                  R"(","status":2,"game":{"id":999,"name":"会员"},"plugins":[{"id":1,"name":"P"}],)"
                  R"("payby":1,"price":9,"create_at":"2024-01-31"})";
    }
    return std::string("{") + code + R"("message":"m","data":{"advanced":1,"orders":[)" + orders + "]}}";
}

TEST_F(RequestOrders, FailureTable) {
    struct Case {
        const char* name;
        Reply reply;
        std::vector<std::string> events;
    };
    // Each reply holds one order, so a failure that stored it would change the list size from 2 to
    // 1.
    const std::vector<Case> cases = {
        {"not usable", notUsable(), {kQueryFailed, "end 0"}},
        {"no code", jsonReply(ordersReply(1, "")), {kQueryFailed, "end 0"}},
        {"code 0", jsonReply(ordersReply(1, R"("code":0,)")), {kQueryFailed, "end 0"}},
        {"negative code", jsonReply(ordersReply(1, R"("code":-1,)")), {kQueryFailed, "end 0"}},
        {"refused", jsonReply(ordersReply(1, R"("code":500,)")), {"message(this): m", "end 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/game/v2/orders", c.reply);
        RecordingWindow<RequestWindow> w;

        requestOrders(global, w);

        EXPECT_EQ(w.events, c.events);
        EXPECT_EQ(global.ordersReply.data.orders.size(), 2u) << "a failure keeps the previous list";
    }
}

TEST_F(RequestOrders, AReplyThatCannotBeReadIsToldAndKeepsThePreviousList) {
    std::vector<UnreadableReply> cases = unreadableReplies();
    cases.push_back(
        {"an order of another type", jsonReply(R"({"code":200,"data":{"orders":[{"order":1}]}})")});
    for (const UnreadableReply& c : cases) {
        SCOPED_TRACE(c.name);
        server.reply("/game/v2/orders", c.reply);
        RecordingWindow<RequestWindow> w;

        requestOrders(global, w);

        EXPECT_EQ(w.events, (std::vector<std::string>{kUnusable + kQueryFailedText, "end 0"}));
        EXPECT_EQ(global.ordersReply.data.orders.size(), 2u);
    }
}

TEST_F(RequestOrders, EachSuccessReplacesTheListAndNumbersItFromOne) {
    // The counts go down so that leftovers would show: with appending or merging, the list could
    // not shrink from 3 to 2 and then to 0. An empty list is a success as well.
    for (const int count : {3, 2, 0}) {
        SCOPED_TRACE(count);
        server.reply("/game/v2/orders", jsonReply(ordersReply(count)));
        RecordingWindow<RequestWindow> w;

        requestOrders(global, w);

        EXPECT_EQ(w.events, std::vector<std::string>{"end 1"});
        EXPECT_EQ(global.ordersReply.data.advanced, 1);
        const auto& orders = global.ordersReply.data.orders;
        ASSERT_EQ(orders.size(), static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(orders[i].index, i + 1);
            EXPECT_EQ(orders[i].order, "O" + std::to_string(i + 1));
        }
    }
}

TEST_F(RequestOrders, SendsTheHwidAlone) {
    server.reply("/game/v2/orders", jsonReply(ordersReply(1)));
    requestOrders(global, window);

    const ReceivedRequest received = onlyRequestTo("/game/v2/orders");
    // The channel, which the other requests here send, is not part of this body.
    EXPECT_EQ(received.body, "hwid=" + kHwid);
    EXPECT_TRUE(isTimeQuery(received.query)) << received.query;
}

TEST(RequestReport, EndsWithOneOnAnyUsableReplyWithoutReadingIt) {
    struct Case {
        const char* name;
        int status;
        std::string body;
        int endCode;
    };
    const std::vector<Case> cases = {
        {"json", 200, R"({"code":500,"message":"x"})", 1}, {"not json at all", 200, "<html>thanks</html>", 1},
        {"partial content", 206, "eleven bytes", 1},       {"ten bytes", 200, "0123456789", 0},
        {"server error", 500, "internal server error", 0}, {"multi-status", 207, "eleven bytes", 0},
    };
    HttpsTestServer server;
    ScopedEnv host{"TAVRINEL_STORE_HOST", server.hostPort()};
    ScopedEnv trust{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    setCommonValues({.channel = "v2", .hwid = kHwid, .verify = kVerify, .version = 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        Reply reply;
        reply.status = c.status;
        reply.body = c.body;
        reply.contentType = "text/html";
        server.reply("/newgames/report.php", reply);
        RecordingWindow<RequestWindow> w;

        requestReport(w);

        EXPECT_EQ(w.events, std::vector<std::string>{"end " + std::to_string(c.endCode)});
        const auto received = server.requestsTo("/newgames/report.php");
        ASSERT_EQ(received.size(), 1u);
        EXPECT_EQ(received[0].body, "channel=v2&hwid=" + kHwid + "&verify=" + kVerifyEncoded);
    }

    // Read or not, a reply larger than the store ever sends is no answer to count on.
    server.reply("/newgames/report.php", hugeReply());
    RecordingWindow<RequestWindow> w;
    requestReport(w);
    EXPECT_EQ(w.events,
              (std::vector<std::string>{"unusable(this): 服务器发生错误！\n请联系客服进行处理！", "end 0"}));
}

}  // namespace
}  // namespace store_test
