#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// The game id that stands for the permanent membership in every order-related value.
inline constexpr int32_t kMembershipGameId = 999;

// What a create call answers: the order number and the address of its payment QR code.
struct CreateOrderResult {
    std::string order;
    std::string url;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("order", &CreateOrderResult::order, {.alias = "order_sn"}),
                          json::field("url", &CreateOrderResult::url, {.alias = "qrurl"})};
    }
};

struct OrderRef {
    int32_t id = 0;
    std::string name;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("id", &OrderRef::id), json::field("name", &OrderRef::name)};
    }
};

struct OrderInfo {
    int32_t index = 0;  // 1-based position in the list, written after decoding
    std::string hwid;
    std::string order;
    int16_t status = 0;  // 2: paid
    std::string qrcode;
    std::string channel;
    OrderRef game;
    OrderRef version;
    std::vector<OrderRef> plugins;
    int16_t payby = 0;
    float price = 0;
    std::string create_at;
    std::string pay_at;

    static constexpr auto jsonFields() {
        using O = OrderInfo;
        return std::tuple{json::field("hwid", &O::hwid),           json::field("order", &O::order),
                          json::field("status", &O::status),       json::field("qrcode", &O::qrcode),
                          json::field("channel", &O::channel),     json::field("game", &O::game),
                          json::field("version", &O::version),     json::field("plugins", &O::plugins),
                          json::field("payby", &O::payby),         json::field("price", &O::price),
                          json::field("create_at", &O::create_at), json::field("pay_at", &O::pay_at)};
    }
};

struct OrdersData {
    int16_t advanced = 0;
    std::vector<OrderInfo> orders;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("advanced", &OrdersData::advanced),
                          json::field("orders", &OrdersData::orders)};
    }
};

// Numbers the orders 1, 2, ... in list order.
inline void assignIndexes(OrdersData& data) {
    int32_t i = 0;
    for (auto& o : data.orders) {
        o.index = ++i;
    }
}

struct PayStatus {
    int16_t status = 0;  // 1 scanned, 2 paid

    static constexpr auto jsonFields() { return std::tuple{json::field("status", &PayStatus::status)}; }
};
