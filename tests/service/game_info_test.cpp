/*
 * Decodes one reply that fills the game information down to its nested lists, then checks field by
 * field that each value arrived. Most values differ from one another, so that a key read into a
 * neighbouring field shows up.
 */
#include "service/game_info.h"

#include "service/service_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(GameInfo, EveryKeyLandsInItsField) {
    ServiceReply<GameInfo> reply;
    // Keys with the same name occur at several levels: "id" is 1 for the game, 2 for the version
    // and 3 for the plugin, so mixed-up levels give a wrong number.
    json::decode(
        R"({"code":200,"data":{"id":1,"product":"p","visible":true,"logo":"l","icon":"i","game":{)"
        R"("title":"t","score":"9.1","publisher":"pub","release":"2020","language":"zh","category":"c",)"
        R"("gift":"g","slides":["s1","s2"],)"
        R"("items":[{"id":2,"product":"vp","member":true,"desc":"d","price":19.5,"os":"win",)"
        R"("is64bit":1,"visible":true}],)"
        R"("plugins":[{"id":3,"product":"pp","price":4,"selected":true}]}}})",
        reply);

    const GameInfo& g = reply.data;
    EXPECT_EQ(g.id, 1);
    EXPECT_EQ(g.product, "p");
    EXPECT_TRUE(g.visible);
    EXPECT_EQ(g.logo, "l");
    EXPECT_EQ(g.icon, "i");
    const GameProfile& p = g.game;
    EXPECT_EQ(p.title, "t");
    EXPECT_EQ(p.score, "9.1");
    EXPECT_EQ(p.publisher, "pub");
    EXPECT_EQ(p.release, "2020");
    EXPECT_EQ(p.language, "zh");
    EXPECT_EQ(p.category, "c");
    EXPECT_EQ(p.gift, "g");
    EXPECT_EQ(p.slides, (std::vector<std::string>{"s1", "s2"}));
    // Has to stop the test on failure, since the element is accessed right after it.
    ASSERT_EQ(p.items.size(), 1u);
    const VersionItem& v = p.items[0];
    EXPECT_EQ(v.id, 2);
    EXPECT_EQ(v.product, "vp");
    EXPECT_TRUE(v.member);
    EXPECT_EQ(v.desc, "d");
    // 19.5 has an exact binary form, so comparing floats for equality works here.
    EXPECT_EQ(v.price, 19.5f);
    EXPECT_EQ(v.os, "win");
    // The reply gives this as the number 1, not as true, and it still has to read as a bool.
    EXPECT_TRUE(v.is64bit);
    EXPECT_TRUE(v.visible);
    ASSERT_EQ(p.plugins.size(), 1u);
    const PluginItem& plugin = p.plugins[0];
    EXPECT_EQ(plugin.id, 3);
    EXPECT_EQ(plugin.product, "pp");
    EXPECT_EQ(plugin.price, 4.0f);
    EXPECT_TRUE(plugin.selected);
}

}  // namespace
