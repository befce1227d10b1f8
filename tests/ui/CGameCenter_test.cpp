#include "ui/CGameCenter.h"

#include "i18n/language.h"
#include "service/store_texts.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/keyboard_focus.h"

#include "store_ui_fixture.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <map>
#include <memory>
#include <regex>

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

// The store hears the same bytes whatever language the windows speak: a game's details and my orders,
// asked in Chinese and again in English.
TEST_F(GameCenterTest, TheStoreIsAskedTheSameWhicheverLanguageTheWindowsSpeak) {
    server.reply("/game/v2/game", jsonReply(kDetails));
    std::map<UiLanguage, std::vector<std::string>> asked;
    for (const UiLanguage language : {UiLanguage::Chinese, UiLanguage::English}) {
        InstallUiLanguage(language);
        processEvents();
        global().gameCache.clear();
        server.clearRequests();
        ASSERT_TRUE(testing_support::click(tile(0)));
        ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }));
        ASSERT_TRUE(testing_support::click(findControl(frame, "NavOrders")));
        ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("/game/v2/orders").empty(); }));
        for (const testing_support::ReceivedRequest& request : server.requests()) {
            // The time stamp in the query says when it was sent, which no two runs share.
            const std::string query = std::regex_replace(request.query, std::regex("_time=[0-9]+"), "_time=");
            std::string seen = request.method + " " + request.path + "?" + query + "\n";
            for (const auto& [name, value] : request.headers) {
                seen += name + ": " + value + "\n";
            }
            asked[language].push_back(seen + "\n" + request.body);
        }
        ASSERT_TRUE(testing_support::click(findControl(frame, "NavGames")));
    }
    EXPECT_EQ(asked[UiLanguage::Chinese].size(), 2u);
    EXPECT_EQ(asked[UiLanguage::English], asked[UiLanguage::Chinese]);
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

// A tile is heard as its game, both the tile and the logo that takes the click; the logo's tooltip
// says what the click does.
TEST_F(GameCenterTest, ReaderHearsEachTileAsItsGame) {
    const struct {
        int index;
        const char* game;
    } cases[] = {{0, "星海远征"}, {3, "雾都侦探"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        CControlUI* icon = tile(c.index);
        ASSERT_NE(icon, nullptr);
        QAccessibleInterface* logo = QAccessible::queryAccessibleInterface(icon->GetWidget());
        QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(icon->GetParent()->GetWidget());
        ASSERT_NE(logo, nullptr);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(logo->role(), QAccessible::Button);
        EXPECT_EQ(logo->text(QAccessible::Name).toStdString(), c.game);
        EXPECT_EQ(logo->text(QAccessible::Description).toStdString(), "查看详情");
        EXPECT_EQ(whole->role(), QAccessible::ListItem);
        EXPECT_EQ(whole->text(QAccessible::Name).toStdString(), c.game);
    }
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

// The search box over the catalogue, with a catalogue of Latin, Chinese and full-width names and a hidden
// game that the search must not bring back.
class CatalogueSearchTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        json::decode(catalogueReply({{21, "Star Drift 星际漂移"},
                                     {22, "雾都侦探"},
                                     {23, "STARLIGHT 传说"},
                                     {24, "Hidden Star", false},
                                     {25, "ＳＴＡＲ 全角"},
                                     {26, "Pixel Farm"}}),
                     global().homeReply);
        frame = openFrame();
        list = dynamic_cast<CListUI*>(findControl(frame, "GameList"));
        box = dynamic_cast<CEditUI*>(findControl(frame, "SearchGame"));
        pages = dynamic_cast<CTabLayoutUI*>(findControl(frame, "GameFrame"));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(pages, nullptr);
    }
    // The names the list shows, in its order.
    std::vector<std::string> shown() {
        std::vector<std::string> names;
        for (int index = 0; index < list->GetTileCount(); ++index) {
            CControlUI* tile = list->GetTile(index);
            names.push_back(tile != nullptr ? textOf(tile->FindControl("Product")) : "(out of reach)");
        }
        return names;
    }
    bool nothingFoundShown() { return pages->GetCurSel() == 1 && !list->IsVisible(); }

    CFrameWnd* frame = nullptr;
    CListUI* list = nullptr;
    CEditUI* box = nullptr;
    CTabLayoutUI* pages = nullptr;
};

TEST_F(CatalogueSearchTest, TypingKeepsTheGamesWhoseNameHoldsTheText) {
    const std::vector<std::string> all = {"Star Drift 星际漂移", "雾都侦探", "STARLIGHT 传说",
                                          "ＳＴＡＲ 全角", "Pixel Farm"};
    struct Case {
        const char* typed;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Latin letters without regard to case; the hidden game stays hidden, full-width letters are other
        // characters.
        {"star", {"Star Drift 星际漂移", "STARLIGHT 传说"}},
        {"sTAr", {"Star Drift 星际漂移", "STARLIGHT 传说"}},
        {"light 传", {"STARLIGHT 传说"}},
        {"  drift  ", {"Star Drift 星际漂移"}},
        {"雾都", {"雾都侦探"}},
        {"侦探", {"雾都侦探"}},
        {"ＳＴＡＲ", {"ＳＴＡＲ 全角"}},
        {"ｓｔａｒ", {}},
        {"Farm 星", {}},
        {"", all},
        {"   ", all},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testing_support::typeText(box, c.typed)) << c.typed;
        EXPECT_EQ(shown(), c.expected) << "typed \"" << c.typed << "\"";
        EXPECT_EQ(nothingFoundShown(), c.expected.empty()) << "typed \"" << c.typed << "\"";
        EXPECT_EQ(list->IsVisible(), !c.expected.empty()) << "typed \"" << c.typed << "\"";
    }
}

// Escape in the search box after a search that found nothing shows every game again.
TEST_F(CatalogueSearchTest, EscapeClearsTheSearchAndShowsEveryGame) {
    ASSERT_TRUE(testing_support::typeText(box, "no such game"));
    ASSERT_TRUE(nothingFoundShown());
    QTest::keyClick(box->GetWidget(), Qt::Key_Escape);
    EXPECT_EQ(box->GetText(), "");
    EXPECT_FALSE(nothingFoundShown());
    EXPECT_EQ(shown(), (std::vector<std::string>{"Star Drift 星际漂移", "雾都侦探", "STARLIGHT 传说",
                                                 "ＳＴＡＲ 全角", "Pixel Farm"}));
    EXPECT_EQ(pages->GetCurSel(), 0);
}

constexpr const char* kStarlightDetails =
    R"({"code":200,"message":"ok","data":{"id":23,"product":"STARLIGHT 传说",)"
    R"("visible":true,"logo":"","icon":"","game":{"title":"STARLIGHT 传说",)"
    R"("score":"8","slides":[],"items":[{"id":301,"product":"标准版",)"
    R"("price":30}],"plugins":[]}}})";

// A tile of a search opens the game it shows, not the game at that place in the whole catalogue.
TEST_F(CatalogueSearchTest, ATileOfASearchOpensItsOwnGame) {
    server.reply("/game/v2/game", jsonReply(kStarlightDetails));
    ASSERT_TRUE(testing_support::typeText(box, "传说"));
    ASSERT_EQ(shown(), std::vector<std::string>{"STARLIGHT 传说"});
    ASSERT_TRUE(testing_support::click(list->GetTile(0)->FindControl("Icon")));
    auto* mainPages = dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"));
    ASSERT_TRUE(waitUntil([&] { return mainPages->GetCurSel() == CFrameWnd::kDetailsPage; }));
    EXPECT_EQ(global().currentGameId, 23);
    const auto requests = server.requestsTo("/game/v2/game");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_NE(requests.front().body.find("gameid=23"), std::string::npos) << requests.front().body;
}

// From the search box Tab reaches the tiles the search kept, the arrows go from one to the next and stop
// at the last, and Enter opens the game as a click does; Escape then goes back to the catalogue.
TEST_F(CatalogueSearchTest, TilesOfASearchAreReachedAndOpenedFromTheKeyboard) {
    using testing_support::pressKeyAtFocus;
    server.reply("/game/v2/game", jsonReply(kStarlightDetails));
    frame->GetWidget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->GetWidget()->isActiveWindow(); }));
    ASSERT_TRUE(testing_support::typeText(box, "star"));
    ASSERT_EQ(shown(), (std::vector<std::string>{"Star Drift 星际漂移", "STARLIGHT 传说"}));
    const auto focusedGame = [&]() -> std::string {
        CControlUI* focused = testing_support::focusedControl(frame);
        return focused != nullptr && focused->GetName() == "Icon"
                   ? textOf(focused->GetParent()->FindControl("Product"))
                   : "(not a tile)";
    };
    FocusFromKeyboard(box->GetWidget());
    pressKeyAtFocus(frame, Qt::Key_Tab);
    EXPECT_EQ(focusedGame(), "Star Drift 星际漂移");
    const struct {
        Qt::Key key;
        const char* game;
    } moves[] = {
        {Qt::Key_Right, "STARLIGHT 传说"},   {Qt::Key_Right, "STARLIGHT 传说"},
        {Qt::Key_Down, "STARLIGHT 传说"},    {Qt::Key_Left, "Star Drift 星际漂移"},
        {Qt::Key_Up, "Star Drift 星际漂移"}, {Qt::Key_Right, "STARLIGHT 传说"},
    };
    for (const auto& move : moves) {
        pressKeyAtFocus(frame, move.key);
        EXPECT_EQ(focusedGame(), move.game) << "key " << move.key;
    }
    pressKeyAtFocus(frame, Qt::Key_Return);
    auto* mainPages = dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"));
    ASSERT_TRUE(waitUntil([&] { return mainPages->GetCurSel() == CFrameWnd::kDetailsPage; }));
    EXPECT_EQ(global().currentGameId, 23);
    pressKeyAtFocus(frame, Qt::Key_Escape);
    EXPECT_EQ(mainPages->GetCurSel(), CFrameWnd::kCataloguePage);
    EXPECT_EQ(box->GetText(), "star") << "the search is kept";
}

// Back from a game, by Escape or by the back button, from its details or its order page, the focus is on
// the tile that opened it again: with the ring when the keyboard opened it, without when the mouse did,
// and Tab goes on from there.
TEST_F(StoreUiTest, BackFromAGameTheFocusIsOnTheTileThatOpenedIt) {
    using testing_support::pressKeyAtFocus;
    std::vector<Game> games;
    for (int id = 1; id <= 40; ++id) {
        games.push_back({id, "游戏" + std::to_string(id)});
    }
    json::decode(catalogueReply(games), global().homeReply);
    server.reply("/game/v2/game",
                 jsonReply(R"({"code":200,"message":"ok","data":{"id":1,"product":"游戏","visible":true,)"
                           R"("logo":"","icon":"","game":{"title":"游戏","score":"9","slides":[],"items":)"
                           R"([{"id":101,"product":"标准版","price":30,"visible":true}],"plugins":[]}}})"));
    CFrameWnd* frame = openFrame();
    frame->GetWidget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->GetWidget()->isActiveWindow(); }));
    auto* list = dynamic_cast<CListUI*>(findControl(frame, "GameList"));
    auto* pages = dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"));
    ASSERT_NE(list, nullptr);
    const auto icon = [&](int index) { return list->GetTile(index)->FindControl("Icon"); };
    const auto focusedGame = [&]() -> std::string {
        CControlUI* focused = testing_support::focusedControl(frame);
        return focused != nullptr && focused->GetName() == "Icon"
                   ? textOf(focused->GetParent()->FindControl("Product"))
                   : "(not a tile)";
    };
    const struct {
        int index;
        bool byKeyboard;  // opened with Enter on the tile, else clicked
        bool orderPage;   // went on to the order page before coming back
        bool escape;      // back with Escape, else with the back button
    } cases[] = {
        {6, true, false, true},  {9, false, false, false}, {13, true, true, true},
        {2, false, false, true}, {7, true, false, false},
    };
    for (const auto& c : cases) {
        const std::string game = "游戏" + std::to_string(c.index + 1);
        SCOPED_TRACE(game);
        list->EnsureVisible(c.index);
        ASSERT_TRUE(flushPostedEvents());
        if (c.byKeyboard) {
            FocusFromKeyboard(icon(c.index)->GetWidget());
            pressKeyAtFocus(frame, Qt::Key_Return);
        } else {
            ASSERT_TRUE(testing_support::click(icon(c.index)));
        }
        ASSERT_TRUE(waitUntil([&] { return pages->GetCurSel() == CFrameWnd::kDetailsPage; }));
        // The loading window has gone: the desktop gives the main window the keyboard back.
        frame->GetWidget()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return frame->GetWidget()->isActiveWindow(); }));
        if (c.orderPage) {
            CControlUI* buy = dynamic_cast<CContainerUI*>(findControl(frame, "VersionList"))
                                  ->GetItemAt(0)
                                  ->FindControl("BuyGame");
            ASSERT_TRUE(testing_support::click(buy));
            ASSERT_TRUE(waitUntil([&] { return pages->GetCurSel() == CFrameWnd::kCreateOrderPage; }));
        }
        if (c.escape) {
            pressKeyAtFocus(frame, Qt::Key_Escape);
        } else {
            ASSERT_TRUE(testing_support::click(findControl(frame, "PreviousUI")));
        }
        ASSERT_EQ(pages->GetCurSel(), CFrameWnd::kCataloguePage);
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(focusedGame(), game);
        EXPECT_EQ(ShowsFocusRing(QApplication::focusWidget()), c.byKeyboard);
        pressKeyAtFocus(frame, Qt::Key_Right);
        EXPECT_EQ(focusedGame(), "游戏" + std::to_string(c.index + 2)) << "the arrows go on from there";
    }
}

// Searching ten thousand games hands the tiles that exist from game to game: whatever the search keeps,
// no tile is made beyond those one screen needs, and a search starts at its first game even when the list
// was scrolled far down.
TEST_F(StoreUiTest, SearchingAHugeCatalogueMakesNoTilesBeyondTheReach) {
    std::vector<Game> games;
    for (int id = 1; id <= 10'000; ++id) {
        games.push_back({id, "Game 游戏" + std::to_string(id), id % 7 != 0});
    }
    json::decode(catalogueReply(games), global().homeReply);
    CFrameWnd* frame = openFrame();
    auto* list = dynamic_cast<CListUI*>(findControl(frame, "GameList"));
    auto* box = dynamic_cast<CEditUI*>(findControl(frame, "SearchGame"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(box, nullptr);
    const int total = list->GetTileCount();
    list->EnsureVisible(total - 1);
    ASSERT_TRUE(flushPostedEvents());
    ASSERT_GT(list->GetScrollPos(), 0);
    const int tilesBefore = list->GetCount();

    // Controls are numbered as they are made: the difference of two new ones counts those made between.
    const auto serialNow = [] { return std::make_unique<CControlUI>()->GetSerial(); };
    const std::uint64_t before = serialNow();
    struct Case {
        const char* typed;
        int found;
        const char* first;
    };
    const Case cases[] = {
        {"GAME 游戏99", 96, "Game 游戏99"},  // 99, 990 to 999, 9900 to 9999, less every seventh
        {"游戏9999", 1, "Game 游戏9999"},
        {"game", total, "Game 游戏1"},
        {"游戏10000", 1, "Game 游戏10000"},
        {"nothing", 0, nullptr},
        {"游戏0", 0, nullptr},
        {"", total, "Game 游戏1"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(testing_support::typeText(box, c.typed)) << c.typed;
        ASSERT_TRUE(flushPostedEvents()) << c.typed;
        EXPECT_EQ(list->GetTileCount(), c.found) << c.typed;
        EXPECT_EQ(list->GetScrollPos(), 0) << c.typed;
        if (c.first != nullptr) {
            ASSERT_NE(list->GetTile(0), nullptr) << c.typed;
            EXPECT_EQ(textOf(list->GetTile(0)->FindControl("Product")), c.first) << c.typed;
        }
        EXPECT_LE(list->GetCount(), tilesBefore + tilesBefore / 2) << c.typed;
    }
    const std::uint64_t made = serialNow() - before - 1;
    int perTile = 0;
    list->GetItemAt(0)->ForEachControl([&](CControlUI*) { ++perTile; });
    // Making the tiles anew for each search would have made several times the controls of all of them.
    EXPECT_LT(made, static_cast<std::uint64_t>(perTile * list->GetCount())) << made << " controls were made";
}

}  // namespace
