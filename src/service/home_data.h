#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// The store's switches and the defaults for the user's first-run settings.
struct StoreOptions {
    int16_t payment = 0;  // default pay method: 1 Alipay, 2 WeChat Pay
    int16_t wxpay = 0;
    int16_t alipay = 0;
    int16_t noclose = 0;
    int16_t autorun = 0;
    int16_t desktop = 0;
    int16_t pack = 0;      // non-zero: the membership is on offer
    int16_t discount = 0;  // in tenths of the full price
    float price = 0;       // of the permanent membership
    std::string zip;
    std::string remote;
    std::string advice;  // customer-service address; empty hides the button
    std::string version;

    static constexpr auto jsonFields() {
        using S = StoreOptions;
        return std::tuple{json::field("payment", &S::payment), json::field("wxpay", &S::wxpay),
                          json::field("alipay", &S::alipay),   json::field("noclose", &S::noclose),
                          json::field("autorun", &S::autorun), json::field("desktop", &S::desktop),
                          json::field("pack", &S::pack),       json::field("discount", &S::discount),
                          json::field("price", &S::price),     json::field("zip", &S::zip),
                          json::field("remote", &S::remote),   json::field("advice", &S::advice),
                          json::field("version", &S::version)};
    }
};

// One game of the catalogue.
struct GameItem {
    int32_t id = 0;
    std::string product;
    bool visible = false;
    std::string logo;  // image of the game center's tile
    std::string icon;  // small icon of the download list

    static constexpr auto jsonFields() {
        using G = GameItem;
        return std::tuple{json::field("id", &G::id), json::field("product", &G::product),
                          json::field("visible", &G::visible), json::field("logo", &G::logo),
                          json::field("icon", &G::icon)};
    }
};

// The catalogue reply's payload.
struct HomeData {
    int32_t verify = 0;
    int16_t advanced = 0;  // non-zero: this machine holds a permanent membership
    StoreOptions options;
    std::vector<GameItem> items;

    static constexpr auto jsonFields() {
        using H = HomeData;
        return std::tuple{json::longField("verify", &H::verify), json::field("advanced", &H::advanced),
                          json::field("options", &H::options), json::field("items", &H::items)};
    }
};
