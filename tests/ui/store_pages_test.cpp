#include "ui/CCreateOrder.h"
#include "ui/CGameDetails.h"
#include "ui/CPayMember.h"
#include "ui/CQrcodeDlg.h"

#include "service/store_texts.h"
#include "store/store_options.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/keyboard_focus.h"

#include "payment_fixture.h"

#include <QAccessible>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace store_ui;

// Game 11: versions 101 (visible), 102 (hidden), 103 (visible); plugins 7 (5 元) and 8 (9.9 元, chosen).
std::string details(const std::string& gift = "", const std::string& plugins = "") {
    // An empty string picks the default list with plugins 7 and 8. A game without plugins has to
    // pass "[]".
    const std::string pluginList =
        plugins.empty()
            ? R"([{"id":7,"product":"修改器","price":5},{"id":8,"product":"地图包","price":9.9,"selected":true}])"
            : plugins;
    // The texts are pasted into the JSON unescaped, so a gift must not contain quotes or
    // backslashes. The three braces at the end close game, data and the reply.
    return R"({"code":200,"message":"ok","data":{"id":11,"product":"星海远征","visible":true,"logo":"","icon":"",)"
           R"("game":{"title":"星海远征","score":"9.1","publisher":"远星工作室","release":"2023-05-01",)"
           R"("language":"简体中文","category":"策略","gift":")" +
           gift +
           R"(","slides":["Images/Blue.png","Images/Brown.png"],"items":[)"
           R"({"id":101,"product":"标准版","desc":"本体","price":30,"visible":true},)"
           R"({"id":102,"product":"测试版","desc":"内部","price":1,"visible":false},)"
           R"({"id":103,"product":"豪华版","desc":"本体与全部扩展","price":59.95,"visible":true}],)"
           R"("plugins":)" +
           pluginList + "}}}";
}

// Starts each test with game 11 in the catalogue, a buyer who is not a member, and a membership
// offer at 99. The frame is not opened in SetUp, so a test can first set the state its pages are
// built from.
class StorePagesTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        catalogue(R"("pack":1,"price":99,"discount":8)");
    }

    void catalogue(const std::string& options, int advanced = 0) {
        // Cleared first, so that no field of an earlier catalogue survives the decoding.
        global().homeReply = {};
        json::decode(catalogueReply({{11, "星海远征"}}, R"("alipay":1,"wxpay":1,"payment":1,)" + options),
                     global().homeReply);
        // Set after the decoding and before the options are applied, so that applyStoreOptions
        // sees the membership state along with the options.
        global().homeReply.data.advanced = static_cast<int16_t>(advanced);
        applyStoreOptions(global());
    }
    void game(const std::string& reply) {
        // The old entry is dropped so that the reply is decoded into an empty one; lists from an
        // earlier call can't mix with the new ones.
        global().gameCache.erase(11);
        json::decode(reply, global().gameCache[11]);
        global().currentGameId = 11;
    }
    void open() { frame = openFrame(); }
    // Posts as the program does and then drains the queue, so the page has been built when this
    // returns and can be checked at once.
    void post(UINT message, WPARAM wParam = 0) {
        frame->PostMessage(message, wParam);
        EXPECT_TRUE(flushPostedEvents()) << "message " << message << " handled";
    }
    CControlUI* control(const char* name) const { return findControl(frame, name); }
    // A control of one page, where two pages use the same name.
    CControlUI* onPage(const char* page, const char* name) const { return control(page)->FindControl(name); }
    CContainerUI* list(const char* name) const { return dynamic_cast<CContainerUI*>(control(name)); }
    int page() const { return dynamic_cast<CTabLayoutUI*>(control("RightTablayout"))->GetCurSel(); }
    std::string text(const char* name) const { return textOf(control(name)); }
    // Answers the next message dialog and notes its text and owner.
    void answer(std::string* told, HWND* owner = nullptr) {
        // The handler runs later, when the dialog opens, and writes through these pointers; the
        // caller's variables must live until then.
        watch.onWindow("msgframe", [told, owner](CWindowWnd* message) {
            *told = textOf(findControl(message, "Output"));
            if (owner != nullptr) {
                *owner = message->GetOwner();
            }
            EXPECT_TRUE(testing_support::click(findControl(message, "confirm_btn")));
        });
    }
    // Grabs the main window to $TAVRINEL_GRAB_DIR/<name>.png when that is set, for looking at.
    void grab(const char* name) {
        if (const char* folder = std::getenv("TAVRINEL_GRAB_DIR")) {
            flushPostedEvents();  // pending layouts and repaints
            testing_support::grabToPng(frame, std::filesystem::path(folder) / (std::string(name) + ".png"));
        }
    }

    CFrameWnd* frame = nullptr;
};

TEST_F(StorePagesTest, DetailsShowTheTextsSlidesAndOneAlternatingRowPerVisibleVersion) {
    game(details());
    open();
    post(frame_msg::kShowDetails);
    ASSERT_EQ(page(), CFrameWnd::kDetailsPage);
    grab("details");
    EXPECT_EQ(text("Title"), "星海远征");
    EXPECT_EQ(text("Publisher"), "远星工作室");
    EXPECT_EQ(text("Language"), "简体中文");
    EXPECT_EQ(list("GraphUI")->GetCount(), 2);

    CContainerUI* rows = list("VersionList");
    ASSERT_EQ(rows->GetCount(), 2);
    EXPECT_NE(rows->GetItemAt(0)->GetBkImage().find("Images/Brown.png"), std::string::npos);
    EXPECT_NE(rows->GetItemAt(1)->GetBkImage().find("Images/Blue.png"), std::string::npos);
    EXPECT_EQ(textOf(rows->GetItemAt(1)->FindControl("Product")), "豪华版");
    EXPECT_EQ(textOf(rows->GetItemAt(1)->FindControl("Desc")), "本体与全部扩展");
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(textOf(rows->GetItemAt(i)->FindControl("Discount")), "8折");
        EXPECT_EQ(textOf(rows->GetItemAt(i)->FindControl("BuyGame")), "立即购买");
    }
    EXPECT_EQ(textOf(rows->GetItemAt(0)->FindControl("Price")), "30.00");
    EXPECT_EQ(textOf(rows->GetItemAt(1)->FindControl("Price")), "59.95");  // 59.9500008 as a float

    // Shown again, the page is rebuilt rather than added to.
    post(frame_msg::kShowDetails);
    EXPECT_EQ(list("VersionList")->GetCount(), 2);
    EXPECT_EQ(list("GraphUI")->GetCount(), 2);

    // Buying a version opens its order page.
    ASSERT_TRUE(testing_support::click(list("VersionList")->GetItemAt(1)->FindControl("BuyGame")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kCreateOrderPage; }));
    EXPECT_EQ(global().currentVersionId, 103);
    EXPECT_EQ(text("Caption"), "豪华版");
}

// A slide's address of any length becomes its picture whole, not cut at a fixed length.
TEST_F(StorePagesTest, ALongSlideAddressIsKeptWhole) {
    const std::string address = "https://pictures.test/" + std::string(400, 'a') + ".png";
    std::string reply = details();
    const std::string first = "Images/Blue.png";
    // The first slide's address is swapped inside the JSON text, so the 426-character address
    // takes the same way through decoding as any other.
    reply.replace(reply.find(first), first.size(), address);
    game(reply);
    open();
    post(frame_msg::kShowDetails);
    ASSERT_EQ(list("GraphUI")->GetCount(), 2);
    auto* slide = dynamic_cast<CContainerUI*>(list("GraphUI")->GetItemAt(0));
    ASSERT_NE(slide, nullptr);
    // The picture belongs to the first child of the slide's container, written in the file='...'
    // form.
    EXPECT_EQ(slide->GetItemAt(0)->GetBkImage(), "file='" + address + "'");
}

// The slide show goes back and forth by its arrows, round the ends, by click and by Left and Right with
// the focus on either arrow, and says where it is; the timer goes on from the slide the user chose. With
// one slide or none there is nowhere to go: no arrows and no position.
TEST_F(StorePagesTest, SlideShowGoesBackAndForthAndSaysWhereItIs) {
    using testing_support::pressKeyAtFocus;
    const auto withSlides = [](int count) {
        std::string slides;
        for (int i = 0; i < count; ++i) {
            slides += std::string(slides.empty() ? "" : ",") +
                      (i % 2 == 0 ? "\"Images/Blue.png\"" : "\"Images/Brown.png\"");
        }
        std::string reply = details();
        const std::string two = R"("slides":["Images/Blue.png","Images/Brown.png"])";
        return reply.replace(reply.find(two), two.size(), "\"slides\":[" + slides + "]");
    };
    auto* slides = [&] {
        game(withSlides(5));
        open();
        post(frame_msg::kShowDetails);
        return dynamic_cast<CTabLayoutUI*>(control("GraphUI"));
    }();
    ASSERT_NE(slides, nullptr);
    ASSERT_EQ(slides->GetCount(), 5);
    frame->GetWidget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->GetWidget()->isActiveWindow(); }));
    grab("slides");
    const auto where = [&] { return std::to_string(slides->GetCurSel()) + " " + text("SlidePos"); };
    EXPECT_EQ(where(), "0 1 / 5");
    EXPECT_TRUE(control("PrevSlide")->IsVisible());
    EXPECT_TRUE(control("NextSlide")->IsVisible());

    const struct {
        const char* how;
        const char* after;
    } steps[] = {
        {"click NextSlide", "1 2 / 5"},    {"click NextSlide", "2 3 / 5"},
        {"click PrevSlide", "1 2 / 5"},    {"click PrevSlide", "0 1 / 5"},
        {"click PrevSlide", "4 5 / 5"},  // round the start
        {"click NextSlide", "0 1 / 5"},  // and the end
        {"Left on NextSlide", "4 5 / 5"},  {"Left on NextSlide", "3 4 / 5"},
        {"Right on PrevSlide", "4 5 / 5"}, {"Right on PrevSlide", "0 1 / 5"},
        {"Space on NextSlide", "1 2 / 5"}, {"timer", "2 3 / 5"},
    };
    for (const auto& step : steps) {
        const std::string how = step.how;
        if (how.starts_with("click ")) {
            ASSERT_TRUE(testing_support::click(control(how.substr(6).c_str()))) << how;
        } else if (how == "timer") {
            frame->SendMessage(WM_TIMER, CFrameWnd::kSlideTimer);
        } else {
            const std::string on = how.substr(how.find(" on ") + 4);
            FocusFromKeyboard(control(on.c_str())->GetWidget());
            const Qt::Key key = how.starts_with("Left")    ? Qt::Key_Left
                                : how.starts_with("Right") ? Qt::Key_Right
                                                           : Qt::Key_Space;
            pressKeyAtFocus(frame, key);
            if (key == Qt::Key_Space) {
                QTest::keyRelease(control(on.c_str())->GetWidget(), Qt::Key_Space);
            }
            CControlUI* focused = testing_support::focusedControl(frame);
            EXPECT_EQ(focused != nullptr ? focused->GetName() : "(none)", on) << how << ": the focus stays";
        }
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(where(), step.after) << how;
    }

    for (const int count : {1, 0}) {
        game(withSlides(count));
        post(frame_msg::kShowDetails);
        EXPECT_EQ(slides->GetCount(), count);
        for (const char* name : {"PrevSlide", "NextSlide", "SlidePos"}) {
            EXPECT_FALSE(control(name)->IsVisible()) << name << " with " << count << " slides";
        }
    }
    game(withSlides(2));
    post(frame_msg::kShowDetails);
    EXPECT_EQ(where(), "0 1 / 2") << "a new game starts at its first slide";
    EXPECT_TRUE(control("NextSlide")->IsVisible());
}

TEST_F(StorePagesTest, MemberDownloadsInsteadOfBuying) {
    // Replaces the catalogue from SetUp with the same offer for a member; it must come before the
    // frame is opened and the rows are built.
    catalogue(R"("pack":1,"price":99,"discount":8)", 1);
    game(details());
    open();
    post(frame_msg::kShowDetails);
    CContainerUI* rows = list("VersionList");
    ASSERT_EQ(rows->GetCount(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows->GetItemAt(i)->FindControl("BuyGame"), nullptr);
        EXPECT_EQ(textOf(rows->GetItemAt(i)->FindControl("VipDown")), "下载");
    }
    // The member's files window opens; the user closes it.
    watch.clickIn("filesframe", "closebtn");
    ASSERT_TRUE(testing_support::click(rows->GetItemAt(0)->FindControl("VipDown")));
    // Idle means the files window has come and been closed; the flush after it lets anything that
    // was posted meanwhile take effect before the page is checked.
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(global().currentVersionId, 101);
    EXPECT_EQ(page(), CFrameWnd::kDetailsPage);
}

// What a screen reader hears of the rows that sell: a version or a plugin as one sentence with its
// price in yuan, and each version's button with the version it is for, to a buyer and to a member.
TEST_F(StorePagesTest, ReaderHearsEachVersionAndPluginAsASentenceAndEachButtonWithItsVersion) {
    const auto heard = [](QWidget* widget) {
        QAccessibleInterface* accessible =
            widget != nullptr ? QAccessible::queryAccessibleInterface(widget) : nullptr;
        return accessible != nullptr ? accessible->text(QAccessible::Name).toStdString() : "(nothing)";
    };
    const auto spoken = [&](CControlUI* control) {
        return heard(control != nullptr ? control->GetWidget() : nullptr);
    };
    // A list is heard as the content of its scroll area.
    const auto listName = [&](const char* name) {
        auto* list = dynamic_cast<CListUI*>(control(name));
        return heard(list != nullptr ? list->GetChildHost() : nullptr);
    };
    const struct {
        int advanced;
        const char* button;
        std::vector<std::string> buttons;
    } cases[] = {
        {0, "BuyGame", {"立即购买 标准版", "立即购买 豪华版"}},
        {1, "VipDown", {"下载 标准版", "下载 豪华版"}},
    };
    game(details());
    open();
    for (const auto& c : cases) {
        catalogue(R"("pack":1,"price":99,"discount":8)", c.advanced);
        post(frame_msg::kShowDetails);
        CContainerUI* rows = list("VersionList");
        ASSERT_EQ(rows->GetCount(), 2);
        EXPECT_EQ(listName("VersionList"), "版本列表");
        EXPECT_EQ(spoken(rows->GetItemAt(0)), "标准版，本体，8折，30.00 元");
        EXPECT_EQ(spoken(rows->GetItemAt(1)), "豪华版，本体与全部扩展，8折，59.95 元");
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(spoken(rows->GetItemAt(i)->FindControl(c.button)),
                      c.buttons[static_cast<std::size_t>(i)]);
        }
    }

    post(frame_msg::kShowCreateOrder, 101);
    CContainerUI* plugins = list("PluginList");
    ASSERT_EQ(plugins->GetCount(), 2);
    EXPECT_EQ(listName("PluginList"), "增值插件列表");
    EXPECT_EQ(spoken(plugins->GetItemAt(0)), "修改器，5.00 元");
    EXPECT_EQ(spoken(plugins->GetItemAt(1)), "地图包，9.90 元");
    EXPECT_EQ(listName("FreeList"), "赠送内容列表");
}

TEST_F(StorePagesTest, DetailsOfAGameNotInTheCacheStayOnTheCatalogue) {
    open();
    // Game 42 has no entry in the cache, so the request for its details must leave the page
    // unchanged.
    global().currentGameId = 42;
    post(frame_msg::kShowDetails);
    EXPECT_EQ(page(), CFrameWnd::kCataloguePage);
}

TEST_F(StorePagesTest, OrderPageAddsTheTickedPluginsToTheVersionsPrice) {
    game(details());
    global().currentVersionId = 101;
    open();
    post(frame_msg::kShowCreateOrder, 101);
    ASSERT_EQ(page(), CFrameWnd::kCreateOrderPage);
    grab("order");
    EXPECT_EQ(text("Caption"), "标准版");
    EXPECT_EQ(text("Memo"), "本体");
    CContainerUI* plugins = list("PluginList");
    ASSERT_EQ(plugins->GetCount(), 2);
    EXPECT_EQ(textOf(plugins->GetItemAt(0)->FindControl("Plugin")), "+5.00元 修改器");
    EXPECT_EQ(textOf(plugins->GetItemAt(1)->FindControl("Plugin")), "+9.90元 地图包");
    EXPECT_EQ(textOf(plugins->GetItemAt(0)->FindControl("Price")), "5.00");
    EXPECT_EQ(textOf(plugins->GetItemAt(1)->FindControl("Price")), "9.90");
    EXPECT_EQ(text("Total"), "39.90");
    EXPECT_EQ(text("PayMoney"), "39.90");

    // The click arrives before the box changes: the total follows once the click is through.
    ASSERT_TRUE(testing_support::click(plugins->GetItemAt(0)->FindControl("Plugin")));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(text("Total"), "44.90");
    EXPECT_EQ(text("PayMoney"), "44.90");
    ASSERT_TRUE(testing_support::click(plugins->GetItemAt(1)->FindControl("Plugin")));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(text("Total"), "35.00");
}

TEST_F(StorePagesTest, OrderPageListsTheFixedGiftFirstAndTheGamesGiftIfAny) {
    struct Case {
        std::string gift;
        std::string plugins;
        std::vector<std::string> gifts;
        int pluginRows;
        const char* total;
    };
    // Both cases run in one window, so the second also shows that the lists are filled afresh. The
    // empty plugins string there means the default list: 30 + 9.9 = 39.90.
    const Case cases[] = {
        {"", "[]", {kOrderFixedGift}, 0, "30.00"},
        {"附赠原声音乐", "", {kOrderFixedGift, "附赠原声音乐"}, 2, "39.90"},
    };
    global().currentVersionId = 101;
    open();
    for (const Case& c : cases) {
        game(details(c.gift, c.plugins));
        post(frame_msg::kShowCreateOrder, 101);
        std::vector<std::string> gifts;
        for (int i = 0; i < list("FreeList")->GetCount(); ++i) {
            gifts.push_back(textOf(list("FreeList")->GetItemAt(i)->FindControl("Gift")));
        }
        EXPECT_EQ(gifts, c.gifts) << c.gift;
        EXPECT_EQ(list("PluginList")->GetCount(), c.pluginRows) << c.gift;
        EXPECT_EQ(text("Total"), c.total) << c.gift;
    }
}

// Whether a control is on screen: it and every container around it are visible.
bool shown(const CControlUI* control) {
    // Climbs from the control to the root and stops at the first hidden one. A null control passes
    // as shown, because the loop does not run, so callers check a looked-up control first where
    // that matters.
    for (; control != nullptr; control = control->GetParent()) {
        if (!control->IsVisible()) {
            return false;
        }
    }
    return true;
}

TEST_F(StorePagesTest, OrderPageShowsThePluginSectionOnlyForAGameWithPlugins) {
    const struct {
        const char* plugins;
        // None, two, none: the last pass shows that the section is hidden again after having been
        // visible.
        bool shownNow;
    } cases[] = {
        {"[]", false},
        {"", true},  // the same page, now for a game with two plugins
        {"[]", false},
    };
    global().currentVersionId = 101;
    open();
    for (const auto& c : cases) {
        game(details("", c.plugins));
        post(frame_msg::kShowCreateOrder, 101);
        grab(c.shownNow ? "order-plugins" : "order-no-plugins");
        CControlUI* heading = nullptr;
        // The heading is found by its text, and the first match is kept. It is looked up again in
        // every pass, since the page is shown anew.
        control("CreateOrder")->ForEachControl([&heading](CControlUI* each) {
            if (heading == nullptr && each->GetText() == "增值插件") {
                heading = each;
            }
        });
        ASSERT_NE(heading, nullptr);
        EXPECT_EQ(shown(heading), c.shownNow) << c.plugins;
        EXPECT_EQ(shown(list("PluginList")), c.shownNow) << c.plugins;
        EXPECT_EQ(list("PluginList")->GetCount(), c.shownNow ? 2 : 0) << c.plugins;
        EXPECT_TRUE(shown(list("FreeList"))) << c.plugins;
    }
}

TEST_F(StorePagesTest, PaidOrderEndsOnTheOrdersPageAfterTheMessage) {
    // The first status poll already answers 2, which the payment takes as paid, so the dialog ends
    // without anyone touching it.
    PaymentScript store(server, {2});
    game(details());
    global().currentVersionId = 101;
    // Chosen before the order page is shown, which then has to come up with the WeChat option
    // selected.
    global().payMethod = kPayWechat;
    open();
    post(frame_msg::kShowCreateOrder, 101);
    ASSERT_TRUE(dynamic_cast<COptionUI*>(control("Wepay1"))->IsSelected());
    std::string told;
    HWND owner = 0;
    answer(&told, &owner);
    ASSERT_TRUE(testing_support::click(onPage("CreateOrder", "PostOrder")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kOrdersPage; }));
    EXPECT_EQ(told, kOrderPaidText);
    // The payment window is finished by then, so the message must belong to the main window.
    EXPECT_EQ(owner, frame->GetHWND());
    // Plugin 8 was preselected by the game and not clicked here; it still has to reach both the
    // global state and the request body.
    EXPECT_EQ(global().selectedPlugins, std::vector<int32_t>{8});
    const auto created = server.requestsTo("/game/v2/create");
    ASSERT_EQ(created.size(), 1u);
    for (const char* field : {"gameid=11", "versionid=101", "pluginsid=8", "payby=2"}) {
        EXPECT_NE(created.front().body.find(field), std::string::npos) << created.front().body;
    }
}

TEST_F(StorePagesTest, AgreementOpensOverTheMainWindowWhileThePaymentStaysOpen) {
    // Status 0 is answered to every poll, so the payment is never completed and stays open until
    // it is closed by hand.
    PaymentScript store(server, {0});
    // RunPayment is called directly here, without the order page that would have created the
    // order, so its reply is put in place by the test.
    json::decode(store.createReply, global().createReply);
    open();
    bool paymentOpen = false;
    HWND agreementOwner = 0;
    watch.clickIn("payframe", "License");
    watch.onWindow("licenseframe", [&](CWindowWnd* agreement) {
        agreementOwner = agreement->GetOwner();
        paymentOpen = findWindow("payframe") != nullptr;
        testing_support::pressKey(agreement, Qt::Key_Escape);
        // Registered only once the agreement has been looked at, so the payment window can't be
        // closed before paymentOpen is taken.
        watch.clickIn("payframe", "closebtn");
    });
    EXPECT_EQ(RunPayment(frame->GetHWND(), 30.0f), 0);
    EXPECT_TRUE(paymentOpen);
    EXPECT_EQ(agreementOwner, frame->GetHWND());
}

TEST_F(StorePagesTest, MembershipOfferComparesWithTheUndiscountedPrice) {
    struct Case {
        const char* options;
        MembershipOffer shown;
    };
    const Case cases[] = {
        {R"("pack":1,"price":99,"discount":5)", {"199.00", "100.00", "99.00"}},
        {R"("pack":1,"price":80,"discount":8)", {"101.00", "21.00", "80.00"}},
        {R"("pack":1,"price":50,"discount":0)", {"50.00", "50.00", "50.00"}},
    };
    for (const Case& c : cases) {
        catalogue(c.options);
        open();
        post(frame_msg::kShowMembership);
        ASSERT_EQ(page(), CFrameWnd::kMembershipPage);
        EXPECT_EQ(text("VIPTotal"), c.shown.total) << c.options;
        EXPECT_EQ(text("VIPDiscount"), c.shown.saving) << c.options;
        EXPECT_EQ(text("VIPPrice"), c.shown.price) << c.options;
        EXPECT_EQ(global().currentGameId, kMembershipGameId);
        CFrameWnd::Destroy();
    }
}

TEST_F(StorePagesTest, MembershipIsGrantedOnlyOncePaid) {
    struct Case {
        const char* name;
        bool pay;
        const char* told;
        int16_t advanced;
        int pageAfter;
        const char* cardTitle;  // of the membership card beside the pages
    };
    const Case cases[] = {
        {"closed", false, kMemberPayFailedText, 0, CFrameWnd::kMembershipPage, "永久会员 限时特惠"},
        {"paid", true, kMemberPaidText, 1, CFrameWnd::kOrdersPage, "尊贵永久会员"},
    };
    PaymentScript store(server, {0, 2});
    for (const Case& c : cases) {
        catalogue(R"("pack":1,"price":99,"discount":5)");
        open();
        post(frame_msg::kShowMembership);
        if (!c.pay) {
            watch.clickIn("payframe", "closebtn");
        }
        std::string told;
        answer(&told);
        ASSERT_TRUE(testing_support::click(onPage("PayMember", "PostOrder")));
        ASSERT_TRUE(waitUntil([&] { return !told.empty() && watch.idle(); }, 10s)) << c.name;
        ASSERT_TRUE(flushPostedEvents()) << c.name;
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_EQ(global().homeReply.data.advanced, c.advanced) << c.name;
        EXPECT_EQ(page(), c.pageAfter) << c.name;
        EXPECT_EQ(text("VIPSale"), c.cardTitle) << c.name;
        CFrameWnd::Destroy();
    }
    EXPECT_EQ(server.requestsTo("/game/v2/createvip").size(), 2u);
}

// The payment dialog shows what the page that opened it asked for: the version with the ticked plugins,
// or the membership's price.
TEST_F(StorePagesTest, PaymentShowsWhatThePageAskedFor) {
    // The amounts are 30 + 9.9 = 39.90, then 59.95 + 9.9 + 5 = 74.85, and the offer's plain 99.00
    // for the membership.
    const struct {
        const char* what;
        UINT message;
        int32_t version;
        bool alsoFirstPlugin;  // ticked on top of the one the game chooses
        const char* page;
        const char* amount;
    } cases[] = {
        {"standard with its plugin", frame_msg::kShowCreateOrder, 101, false, "CreateOrder", "39.90"},
        {"deluxe with both plugins", frame_msg::kShowCreateOrder, 103, true, "CreateOrder", "74.85"},
        {"membership", frame_msg::kShowMembership, 0, false, "PayMember", "99.00"},
    };
    PaymentScript store(server, {0});
    game(details());
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again in every pass, because showing the membership page changes the current game to
        // kMembershipGameId.
        global().currentGameId = 11;
        global().currentVersionId = c.version;
        post(c.message, static_cast<WPARAM>(c.version));
        if (c.alsoFirstPlugin) {
            ASSERT_TRUE(testing_support::click(list("PluginList")->GetItemAt(0)->FindControl("Plugin")));
            // The total follows the click through a posted event, so it must be flushed before the
            // order is placed or the payment would miss the plugin.
            ASSERT_TRUE(flushPostedEvents());
        }
        std::string amount;
        watch.onWindow("payframe", [&](CWindowWnd* dialog) {
            amount = textOf(findControl(dialog, "PayAmount"));
            testing_support::click(findControl(dialog, "closebtn"));
        });
        std::string told;
        // A closed game payment goes back to its page without a message, so an answer registered
        // for it would stay waiting and the watcher would not become idle.
        if (c.message == frame_msg::kShowMembership) {
            answer(&told);  // the membership says that it was not paid
        }
        ASSERT_TRUE(testing_support::click(onPage(c.page, "PostOrder")));
        ASSERT_TRUE(waitUntil([&] { return watch.idle(); }, 10s));
        ASSERT_TRUE(flushPostedEvents());
        EXPECT_EQ(amount, c.amount);
    }
}

TEST_F(StorePagesTest, RefusedMembershipOrderSaysTheNetworkFailed) {
    server.reply("/game/v2/createvip", jsonReply(R"({"code":403,"message":"暂停销售","data":{}})"));
    open();
    post(frame_msg::kShowMembership);
    std::string first;
    std::string second;
    // Two dialogs follow one another, and the answers are used in the order they were registered:
    // the store's own reason first, then the general text.
    answer(&first);
    answer(&second);
    ASSERT_TRUE(testing_support::click(onPage("PayMember", "PostOrder")));
    // Waiting for the second text covers both. No payment window may be open at the end, as there
    // is no order to pay.
    ASSERT_TRUE(waitUntil([&] { return !second.empty(); }));
    EXPECT_EQ(first, "暂停销售");
    EXPECT_EQ(second, store_text::kNetworkFailed);
    EXPECT_EQ(findWindow("payframe"), nullptr);
}

}  // namespace
