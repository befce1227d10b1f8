/*
 * Checks how the order records are filled from service replies: which keys they read, and that the
 * index of an order is ignored in the reply and set afterwards by assignIndexes. The replies are
 * decoded through the ServiceReply wrapper, except for the order creation result, which is decoded
 * on its own.
 */
#include "service/order_records.h"

#include "service/service_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CreateOrderResult, ReadsTheOrderNumberAndAddressUnderTheirAliasesOnly) {
    struct Case {
        const char* json;
        const char* order;
        const char* url;
    };
    // The second row sends only the member names as keys, and both fields must stay empty.
    const std::vector<Case> cases = {
        {R"({"order_sn":"2024","qrurl":"https://qr"})", "2024", "https://qr"},
        {R"({"order":"wrong","url":"wrong"})", "", ""},
        {R"({"order":"wrong","order_sn":"right","url":"wrong","qrurl":"right"})", "right", "right"},
    };
    for (const Case& c : cases) {
        CreateOrderResult result;
        json::decode(c.json, result);
        EXPECT_EQ(result.order, c.order) << c.json;
        EXPECT_EQ(result.url, c.url) << c.json;
    }
    EXPECT_EQ(json::encode(CreateOrderResult{"1", "u"}), R"({"order_sn":"1","qrurl":"u"})");
}

TEST(OrdersData, EveryKeyLandsInItsFieldAndIndexComesFromTheClient) {
    ServiceReply<OrdersData> reply;
    // The ids and names differ between game, version and plugins, so a value landing in the wrong
    // record would show.
    json::decode(
        R"({"code":200,"data":{"advanced":1,"orders":[{"index":77,"hwid":"h","order":"o","status":2,)"
        R"("qrcode":"q","channel":"c","game":{"id":999,"name":"gn"},"version":{"id":4,"name":"vn"},)"
        R"("plugins":[{"id":5,"name":"p5"},{"id":6,"name":"p6"}],"payby":2,"price":9.9,)"
        R"("create_at":"ca","pay_at":"pa"}]}})",
        reply);

    EXPECT_EQ(reply.data.advanced, 1);
    ASSERT_EQ(reply.data.orders.size(), 1u);
    const OrderInfo& o = reply.data.orders[0];
    EXPECT_EQ(o.index, 0) << "index is not read from the reply";
    EXPECT_EQ(o.hwid, "h");
    EXPECT_EQ(o.order, "o");
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.qrcode, "q");
    EXPECT_EQ(o.channel, "c");
    EXPECT_EQ(o.game.id, 999);
    EXPECT_EQ(o.game.name, "gn");
    EXPECT_EQ(o.version.id, 4);
    EXPECT_EQ(o.version.name, "vn");
    ASSERT_EQ(o.plugins.size(), 2u);
    EXPECT_EQ(o.plugins[1].id, 6);
    EXPECT_EQ(o.plugins[1].name, "p6");
    EXPECT_EQ(o.payby, 2);
    // Compared with a float literal, because 9.9 as a double is a slightly different number.
    EXPECT_EQ(o.price, 9.9f);
    EXPECT_EQ(o.create_at, "ca");
    EXPECT_EQ(o.pay_at, "pa");
}

TEST(OrdersData, NumberingStartsAtOneEveryTime) {
    OrdersData data;
    // Numbering three orders and then two shows that no count carries over: a running counter
    // would give the second round 4 and 5.
    data.orders.resize(3);
    assignIndexes(data);
    data.orders.resize(2);
    assignIndexes(data);
    EXPECT_EQ(data.orders[0].index, 1);
    EXPECT_EQ(data.orders[1].index, 2);
}

TEST(PayStatus, ReadsTheStatus) {
    ServiceReply<PayStatus> reply;
    json::decode(R"({"code":200,"data":{"status":2}})", reply);
    EXPECT_EQ(reply.data.status, 2);
}

}  // namespace
