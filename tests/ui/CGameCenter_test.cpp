#include "ui/CGameCenter.h"

#include "service/store_texts.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "store_ui_fixture.h"

namespace {

using namespace store_ui;

constexpr const char* kDetails =
    R"({"code":200,"message":"ok","data":{"id":11,"product":"星海远征","visible":true,"logo":"","icon":"",)"
    R"("game":{"title":"星海远征","score":"9.1","slides":[],"items":[{"id":101,"product":"标准版","price":30}],)"
    R"("plugins":[]}}})";

class GameCenterTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        json::decode(catalogueReply({{11, "星海远征"}, {0, "无编号"}, {-3, "负编号"}, {13, "雾都侦探"}}),
                     global().homeReply);
        frame = openFrame();
    }
    CControlUI* tile(int index) {
        auto* list = dynamic_cast<CContainerUI*>(findControl(frame, "GameList"));
        return list != nullptr && index < list->GetCount() ? list->GetItemAt(index)->FindControl("Icon")
                                                           : nullptr;
    }
    int page() { return dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"))->GetCurSel(); }

    CFrameWnd* frame = nullptr;
};

TEST_F(GameCenterTest, ClickOnATileFetchesTheDetailsOnceAndShowsThem) {
    server.reply("/game/v2/game", jsonReply(kDetails));
    ASSERT_TRUE(testing_support::click(tile(0)));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }));
    EXPECT_EQ(global().currentGameId, 11);
    ASSERT_EQ(global().gameCache.count(11), 1u);
    EXPECT_EQ(global().gameCache.at(11).data.game.title, "星海远征");
    const auto requests = server.requestsTo("/game/v2/game");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests.front().body.find("gameid=11"), std::string::npos) << requests.front().body;

    // Back on the catalogue, the same tile opens the cached details without asking again.
    ASSERT_TRUE(testing_support::click(findControl(frame, "PreviousUI")));
    ASSERT_EQ(page(), CFrameWnd::kCataloguePage);
    ASSERT_TRUE(testing_support::click(tile(0)));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }));
    EXPECT_EQ(server.requestsTo("/game/v2/game").size(), 1u);
}

TEST_F(GameCenterTest, FailedDetailsTellTheUserOverTheMainWindowAndStayOnTheCatalogue) {
    Reply refused;
    refused.status = 502;
    refused.body = "bad gateway, nothing here";
    server.reply("/game/v2/game", refused);
    std::string told;
    HWND owner = 0;
    watch.onWindow("msgframe", [&](CWindowWnd* message) {
        told = textOf(findControl(message, "Output"));
        owner = message->GetOwner();
        testing_support::click(findControl(message, "confirm_btn"));
    });
    ASSERT_TRUE(testing_support::click(tile(3)));
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); })) << "the message was answered";
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(told, store_text::kNetworkFailed);
    EXPECT_EQ(owner, frame->GetHWND());
    EXPECT_EQ(page(), CFrameWnd::kCataloguePage);
    EXPECT_EQ(global().currentGameId, 13);
    EXPECT_TRUE(global().gameCache.empty());
}

TEST_F(GameCenterTest, TileWithoutAPositiveIdDoesNothing) {
    for (int index : {1, 2}) {
        ASSERT_TRUE(testing_support::click(tile(index)));
    }
    // Whatever the clicks started is handled, or waited for when it went to a worker.
    ASSERT_TRUE(flushPostedEvents());
    ThreadPool::Destroy();
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(server.requests().empty());
    EXPECT_EQ(findWindow("loading"), nullptr);
    EXPECT_EQ(findWindow("msgframe"), nullptr);
    EXPECT_EQ(global().currentGameId, 0);
}

// A catalogue of ten thousand games: the tiles in view are there as soon as the window exists, and only
// those near the shown part of the list ever exist; the scroll range holds every game, in the store's
// order, and the last one opens its own details.
TEST_F(StoreUiTest, HugeCatalogueKeepsOnlyTheTilesInReachAndOpensItsLastGame) {
    std::vector<Game> games;
    std::vector<std::string> expected;
    for (int id = 1; id <= 10'000; ++id) {
        games.push_back({id, "游戏" + std::to_string(id), id % 7 != 0});
        if (id % 7 != 0) {
            expected.push_back("游戏" + std::to_string(id));
        }
    }
    json::decode(catalogueReply(games), global().homeReply);
    CFrameWnd* frame = CFrameWnd::Instance();
    ASSERT_NE(frame->Create(0, "Tavrinel2.0", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE), 0u);
    auto* list = dynamic_cast<CListUI*>(findControl(frame, "GameList"));
    ASSERT_NE(list, nullptr);
    const int shown = list->GetShownTileCount();
    ASSERT_GT(shown, 0);
    const int total = static_cast<int>(expected.size());
    EXPECT_EQ(list->GetTileCount(), total);
    for (int index = 0; index < shown; ++index) {
        ASSERT_NE(list->GetTile(index), nullptr) << index;
        EXPECT_EQ(textOf(list->GetTile(index)->FindControl("Product")), expected[index]);
    }
    const int made = list->GetCount();
    EXPECT_LT(made, 3 * shown) << "tiles far out of view were made";

    // Every game is within the scroll range: anywhere in the list, its tile is there once scrolled to.
    ASSERT_TRUE(flushPostedEvents());
    for (const int index : {total / 2, total - 1, 1, total - 2}) {
        list->EnsureVisible(index);
        ASSERT_TRUE(flushPostedEvents()) << index;
        CControlUI* tile = list->GetTile(index);
        ASSERT_NE(tile, nullptr) << index;
        EXPECT_EQ(textOf(tile->FindControl("Product")), expected[index]);
        EXPECT_GT(tile->GetWidget()->visibleRegion().boundingRect().height(), 0) << index;
    }
    EXPECT_EQ(list->GetTile(0), nullptr) << "a tile scrolled far away is handed on";
    EXPECT_LE(list->GetCount(), made + made / 2) << "scrolling makes no tiles beyond the reach";

    server.reply("/game/v2/game",
                 jsonReply(R"({"code":200,"message":"ok","data":{"id":10000,"product":"游戏10000",)"
                           R"("visible":true,"logo":"","icon":"","game":{"title":"游戏10000",)"
                           R"("score":"9","slides":[],"items":[{"id":9001,"product":"标准版",)"
                           R"("price":30}],"plugins":[]}}})"));
    ASSERT_TRUE(testing_support::click(list->GetTile(total - 1)->FindControl("Icon")));
    auto* pages = dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"));
    ASSERT_TRUE(waitUntil([&] { return pages->GetCurSel() == CFrameWnd::kDetailsPage; }));
    EXPECT_EQ(global().currentGameId, 10'000);
}

}  // namespace
