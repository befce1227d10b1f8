/*
 * Describes the details of a game as plain structs that carry their own JSON mapping. Each struct
 * pairs its keys with pointers to its members, and the structs nest: a GameInfo holds one
 * GameProfile, which holds the lists of versions and add-ons. A new value needs both a member and
 * an entry in that struct's jsonFields.
 */
#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

// One version of a game that can be bought.
struct VersionItem {
    int32_t id = 0;
    std::string product;
    bool member = false;
    std::string desc;
    // A float holds most decimal prices only approximately: 19.9 is stored as about 19.8999996, so
    // an equality test against the double 19.9 fails.
    float price = 0;
    std::string os;
    bool is64bit = false;
    bool visible = false;

    // Needs no object, since it yields pointers to members rather than values. The strings are the
    // keys of the JSON text: a member can be renamed freely, a key only together with whoever
    // writes that text.
    static constexpr auto jsonFields() {
        using V = VersionItem;
        return std::tuple{json::field("id", &V::id),           json::field("product", &V::product),
                          json::field("member", &V::member),   json::field("desc", &V::desc),
                          json::field("price", &V::price),     json::field("os", &V::os),
                          json::field("is64bit", &V::is64bit), json::field("visible", &V::visible)};
    }
};

// An add-on offered with any version of a game.
struct PluginItem {
    int32_t id = 0;
    std::string product;
    float price = 0;
    bool selected = false;  // starts out chosen in the order view

    static constexpr auto jsonFields() {
        using P = PluginItem;
        return std::tuple{json::field("id", &P::id), json::field("product", &P::product),
                          json::field("price", &P::price), json::field("selected", &P::selected)};
    }
};

// The descriptive part of a game, nested under the key "game" of GameInfo. It is declared after
// the two item types because its vectors are made of them.
struct GameProfile {
    std::string title;
    std::string score;
    std::string publisher;
    std::string release;
    std::string language;
    std::string category;
    std::string gift;
    std::vector<std::string> slides;
    std::vector<VersionItem> items;
    std::vector<PluginItem> plugins;

    static constexpr auto jsonFields() {
        using G = GameProfile;
        return std::tuple{json::field("title", &G::title),         json::field("score", &G::score),
                          json::field("publisher", &G::publisher), json::field("release", &G::release),
                          json::field("language", &G::language),   json::field("category", &G::category),
                          json::field("gift", &G::gift),           json::field("slides", &G::slides),
                          json::field("items", &G::items),         json::field("plugins", &G::plugins)};
    }
};

// The details of one game.
struct GameInfo {
    int32_t id = 0;
    std::string product;
    bool visible = false;
    std::string logo;
    std::string icon;
    // Held by value, so GameProfile must be complete before this struct.
    GameProfile game;

    static constexpr auto jsonFields() {
        using G = GameInfo;
        return std::tuple{json::field("id", &G::id),           json::field("product", &G::product),
                          json::field("visible", &G::visible), json::field("logo", &G::logo),
                          json::field("icon", &G::icon),       json::field("game", &G::game)};
    }
};
