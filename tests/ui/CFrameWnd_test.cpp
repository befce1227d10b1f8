/*
 * Drives the main window by clicks, keys and messages against a test store server, and checks the
 * pages, texts, dialogs and requests that follow. A test puts the catalogue and settings into the
 * global state first and then calls open(), so that the window is built from them. Handlers for
 * dialogs are registered on `watch` before the action that raises the dialog. Results that arrive
 * through posted messages are checked after flushPostedEvents() or waitUntil() has run them. Tests
 * that loop over cases destroy the window at the end of a round, so that the next open() starts
 * from the new state.
 */
#include "ui/CFrameWnd.h"

#include "service/store_call.h"
#include "service/store_texts.h"
#include "service/transport.h"
#include "state/identity_values.h"
#include "state/system_description.h"
#include "store/store_options.h"
#include "tasks/thread_pool.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/keyboard_focus.h"

#include "store_ui_fixture.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>

namespace {

using namespace store_ui;
namespace fs = std::filesystem;

// The fixture shared by the tests below. SetUp() loads a default catalogue of three games with the
// second one hidden; a test that needs another calls catalogue() again before open(). The helpers
// from control() to post() work on `frame`, so they need open() first.
class FrameTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        catalogue({{11, "星海远征"}, {12, "隐藏的游戏", false}, {13, "雾都侦探"}});
    }

    // Replaces the store's catalogue in the global state. `options` is raw JSON spliced into the
    // reply, so its members must come with their quotes and any escaping.
    void catalogue(const std::vector<Game>& games, const std::string& options = "\"pack\":1,\"price\":99.5") {
        // Cleared first, so that a field the new reply leaves out does not keep its value from the
        // catalogue before.
        global().homeReply = {};
        json::decode(catalogueReply(games, options), global().homeReply);
        // Has to follow the decoding, since it works from the global state the reply was just
        // decoded into.
        applyStoreOptions(global());
    }

    CFrameWnd* open() {
        frame = openFrame();
        return frame;
    }
    // Gives nullptr when the window has no control of that name; a renamed control is therefore no
    // longer found under its old one.
    CControlUI* control(const char* name) const { return findControl(frame, name); }
    // The buttons inside `area` that are shown.
    static int shownButtons(CControlUI* area) {
        // Types derived from CButtonUI count as buttons too, since the test is a dynamic_cast.
        int shown = 0;
        area->ForEachControl([&](CControlUI* each) {
            shown += dynamic_cast<CButtonUI*>(each) != nullptr && each->IsVisible() ? 1 : 0;
        });
        return shown;
    }
    CTabLayoutUI* pages() const { return dynamic_cast<CTabLayoutUI*>(control("RightTablayout")); }
    int page() const { return pages()->GetCurSel(); }
    // A window that has closed may have no widget left; it then counts as not minimised instead of
    // being dereferenced.
    bool minimised() const { return frame->GetWidget() != nullptr && frame->GetWidget()->isMinimized(); }
    // Posts the message and returns once it and what it posted in turn have been handled, so that
    // a caller can check the result on the next line.
    void post(UINT message, WPARAM wParam = 0) {
        frame->PostMessage(message, wParam);
        EXPECT_TRUE(flushPostedEvents()) << "message " << message << " handled";
    }
    // Answers the next message dialog with `button` and notes its text.
    void answer(const char* button, std::string* text = nullptr) {
        // Must be called before the dialog comes up. The handler keeps the `text` pointer, so the
        // string has to outlive the dialog. The text is read before the click, because the click
        // closes the dialog it is read from.
        watch.onWindow("msgframe", [button, text](CWindowWnd* message) {
            if (text != nullptr) {
                *text = textOf(findControl(message, "Output"));
            }
            EXPECT_TRUE(testing_support::click(findControl(message, button)));
        });
    }

    // Set by open(), and not to be used after CFrameWnd::Destroy() until the next open().
    CFrameWnd* frame = nullptr;
};

// Closing the main window while a request waits on a store that says nothing: the window goes, and with
// it the request, without waiting for any limit (here longer than the test may run).
TEST_F(FrameTest, ClosingWaitsForNoRequestUnderWay) {
    Reply stall = jsonReply(R"({"code":200,"message":"ok","data":{}})");
    // 600,000 ms is the same 600 s as the transfer limits set below, so neither the server's
    // answer nor a limit can end the request while the test runs.
    stall.delayMs = 600'000;
    server.reply("/game/v2/orders", stall);
    const TransferLimits limits = transferLimits();
    setTransferLimits({.connectSeconds = 600, .silentSeconds = 600, .totalSeconds = 600});
    open();
    // -1 stands for a request that has not come back yet, which keeps it apart from 0, the status
    // of a request that ended without an answer.
    std::atomic<int> status{-1};
    ThreadPool::Instance()->commit([&status] {
        status = postStore("/game/v2/orders", {{"hwid", "h"}}).status;
    });
    // Closing earlier could come before the request is under way, and the test would then show
    // nothing about a stalled one.
    ASSERT_TRUE(waitUntil([&] { return !server.requestsTo("/game/v2/orders").empty(); }))
        << "the store has the request";
    CFrameWnd::Destroy();
    frame = nullptr;
    // Read straight after Destroy() with no waiting in between: a request still running at this
    // point would leave -1 here.
    EXPECT_EQ(status.load(), 0) << "the request ended, as no answer, before the window was gone";
    // The raised limits would otherwise stay in force for the tests that run later in the same
    // process.
    setTransferLimits(limits);
    resumeStoreTransfers();
}

TEST_F(FrameTest, CatalogueShowsOneTilePerVisibleGameInTheStoresOrder) {
    // The ids 5, 3, 9, 1, 4 are in no sorted order, so a list sorted by id would fail. With 3 and
    // 4 hidden, 5, 9, 1 must remain in that sequence.
    catalogue({{5, "甲"}, {3, "乙", false}, {9, "丙"}, {1, "丁"}, {4, "戊", false}});
    open();
    auto* list = dynamic_cast<CContainerUI*>(control("GameList"));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    std::vector<std::uintptr_t> ids;
    for (int i = 0; i < list->GetCount(); ++i) {
        names.push_back(textOf(list->GetItemAt(i)->FindControl("Product")));
        // A tile's icon carries the game's id as its tag, which ties the tile to its game
        // independently of the name shown.
        ids.push_back(list->GetItemAt(i)->FindControl("Icon")->GetTag());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"甲", "丙", "丁"}));
    EXPECT_EQ(ids, (std::vector<std::uintptr_t>{5, 9, 1}));
}

// The number is the one the project is built as, so that a new version needs no change of the skin.
TEST_F(FrameTest, VersionButtonShowsTheBuiltVersion) {
    open();
    EXPECT_EQ(textOf(control("ClientVer")), std::string("版本 ") + TAVRINEL_VERSION);
}

TEST_F(FrameTest, TenthClickOnTheVersionReportsAndCopiesTheCustomerServiceText) {
    // Known values for the user and hardware texts let the copied text be compared character by
    // character below.
    g_userInfo = "Test CPU; Test Board_VER_2.0";
    g_hwid = kHwid;
    server.reply("/newgames/report.php", jsonReply(R"({"code":200,"message":"ok"})"));
    // A marker: as long as it can be read back, nothing has been copied.
    QGuiApplication::clipboard()->setText("before");
    open();
    // A click on it alone does nothing the user can see: the keyboard passes it by.
    const std::vector<QWidget*> stops = TabStops(frame->GetManager().GetRoot());
    ASSERT_FALSE(stops.empty());
    EXPECT_EQ(std::count(stops.begin(), stops.end(), control("ClientVer")->GetWidget()), 0);
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(testing_support::click(control("ClientVer")));
    }
    // Runs whatever the ninth click may have posted, so that the two checks below would see a
    // report sent too early.
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(server.requestsTo("/newgames/report.php").empty());
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");

    std::string told;
    // Registered only now, after the nine clicks, because the tenth is the one that brings up the
    // message.
    answer("confirm_btn", &told);
    ASSERT_TRUE(testing_support::click(control("ClientVer")));
    // Nothing is flushed between the click and these checks: the report, the message and the copy
    // must be finished when click() returns.
    EXPECT_EQ(server.requestsTo("/newgames/report.php").size(), 1u);
    EXPECT_EQ(told, kServiceCopiedText);
    // The copied text is a heading, the user's data, the hardware id and the system description,
    // each ended by \r\n.
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(),
              "用户数据：\r\nTest CPU; Test Board_VER_2.0\r\n" + kHwid + "\r\n" + BuildSystemDescription() +
                  "\r\n");

    // The next copy needs ten clicks again.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(testing_support::click(control("ClientVer")));
    }
    ASSERT_TRUE(flushPostedEvents());
    // Nineteen clicks in all and still one report, so counting began again from zero after the
    // tenth.
    EXPECT_EQ(server.requestsTo("/newgames/report.php").size(), 1u);
}

TEST_F(FrameTest, FailedReportTellsTheUserAndCopiesNothing) {
    Reply refused;
    // An error status with a body that is not JSON, as a gateway in front of the store would
    // answer.
    refused.status = 502;
    refused.body = "bad gateway, nothing here";
    server.reply("/newgames/report.php", refused);
    QGuiApplication::clipboard()->setText("before");
    open();
    std::string told;
    answer("confirm_btn", &told);
    for (int i = 0; i < 10; ++i) {
        ASSERT_TRUE(testing_support::click(control("ClientVer")));
    }
    // The user gets the general network text, not the body of the server's answer.
    EXPECT_EQ(told, store_text::kNetworkFailed);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
    // A failed attempt uses up the ten clicks as well: nine more send no second request.
    for (int i = 0; i < 9; ++i) {
        ASSERT_TRUE(testing_support::click(control("ClientVer")));
    }
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(server.requestsTo("/newgames/report.php").size(), 1u);
}

TEST_F(FrameTest, CloseButtonMinimisesOrAsksAsTheSettingSays) {
    // Setting 1 minimises without a question, while 0 and 2 ask. Both the cancel button and the
    // message's own close button leave the window open; confirming closes it.
    const struct {
        uint32_t close;
        const char* answer;  // nullptr: no question expected
        bool minimised;
        bool stillOpen;
    } cases[] = {
        {1, nullptr, true, true},
        {0, "cancel_btn", false, true},
        {2, "closebtn", false, true},
        {0, "confirm_btn", false, false},
    };
    for (const auto& c : cases) {
        global().settings.close = c.close;
        open();
        // Stays empty when no dialog comes up, which is what the comparison below expects for the
        // row without an answer.
        std::string asked;
        if (c.answer != nullptr) {
            answer(c.answer, &asked);
        }
        ASSERT_TRUE(testing_support::click(control("closebtn")));
        ASSERT_TRUE(flushPostedEvents()) << c.close;
        EXPECT_EQ(asked, c.answer != nullptr ? kQuitQuestion : "") << c.close;
        // In the last row the user confirms, so IsWindow() must be false, and minimised() has to
        // cope with a window that is already closed.
        EXPECT_EQ(frame->IsWindow(), c.stillOpen) << c.close;
        EXPECT_EQ(minimised(), c.minimised) << c.close;
        CFrameWnd::Destroy();
    }
}

TEST_F(FrameTest, SystemCloseAsksAndEndsTheMainLoopOnYes) {
    global().settings.close = 0;
    open();
    // ShowModal() below does not return while the window is open, so the close command has to come
    // from a handler that runs inside its loop, once the main window is seen under its name.
    watch.onWindow("Tavrinel2.0", [](CWindowWnd* window) { window->SendMessage(WM_SYSCOMMAND, SC_CLOSE); });
    answer("confirm_btn");
    // Returns only when the confirmed question has ended the loop; getting past this line is
    // itself part of the check.
    frame->ShowModal();
    EXPECT_TRUE(watch.idle());
}

TEST_F(FrameTest, SystemCloseWithTheMinimiseSettingMinimises) {
    global().settings.close = 1;
    open();
    frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE);
    // Also gives a question posted by mistake the time to appear before the check that there is
    // none.
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(minimised());
    EXPECT_TRUE(frame->IsWindow());
    EXPECT_EQ(findWindow("msgframe"), nullptr);
}

TEST_F(FrameTest, MinimiseButtonMinimises) {
    open();
    ASSERT_TRUE(testing_support::click(control("minbtn")));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(minimised());
}

TEST_F(FrameTest, FirstRunOpensTheSettingsOverTheNewWindow) {
    global().firstRun = 1;
    HWND owner = 0;
    watch.onWindow("optionframe", [&](CWindowWnd* dialog) {
        // The owner is noted while the dialog exists and compared after open() has returned, since
        // `frame` is not set before then.
        owner = dialog->GetOwner();
        // The control's name is spelled this way, and findControl() matches names exactly.
        testing_support::click(findControl(dialog, "Cancal"));
    });
    open();
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    EXPECT_EQ(owner, frame->GetHWND());
}

TEST_F(FrameTest, LaterRunsOpenNoSettings) {
    global().firstRun = 0;
    // Should the settings open all the same, they are closed again rather than left waiting for a user.
    bool opened = false;
    watch.onWindow("optionframe", [&](CWindowWnd* dialog) {
        opened = true;
        testing_support::click(findControl(dialog, "Cancal"));
    });
    open();
    // Absence can be checked only after the posted events have run; settings that were still on
    // their way would otherwise go unnoticed.
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_FALSE(opened);
    EXPECT_EQ(findWindow("optionframe"), nullptr);
}

TEST_F(FrameTest, DoubleClickOnTheCaptionDoesNotMaximise) {
    open();
    QWidget* widget = frame->GetWidget();
    const QSize before = widget->size();
    const QPoint caption(500, 20);
    // Makes sure that the point really is caption before it is double-clicked; elsewhere the
    // double click would prove nothing. The hit test takes screen coordinates, the mouse event
    // those of the widget.
    ASSERT_EQ(frame->SendMessage(
                  WM_NCHITTEST, 0,
                  MakePointParam(widget->mapToGlobal(caption).x(), widget->mapToGlobal(caption).y())),
              HTCAPTION);
    QTest::mouseDClick(widget, Qt::LeftButton, Qt::NoModifier, caption);
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_FALSE(widget->isMaximized());
    // The size is compared as well, in case the window grows without being marked as maximised.
    EXPECT_EQ(widget->size(), before);
}

TEST_F(FrameTest, EngineThatCannotStartIsReportedAndTheWindowCloses) {
    // The folder "no-engine" is not created, so there is no library at this path to load.
    SetEngineBinding(std::make_unique<DownEngine::CDownWrapper>(home.path() / "no-engine" / "libxldl.so"));
    std::string told;
    // Starts as 1 so that the 0 expected below can come only from the handler: the message has no
    // owner window.
    HWND owner = 1;
    watch.onWindow("msgframe", [&](CWindowWnd* message) {
        told = textOf(findControl(message, "Output"));
        owner = message->GetOwner();
        testing_support::click(findControl(message, "confirm_btn"));
    });
    open();
    // Nothing here closes the window; it has to go by itself once the message is confirmed.
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWindow(); }));
    EXPECT_EQ(told, kEngineFailedText);
    EXPECT_EQ(owner, 0u);
}

TEST_F(FrameTest, ServiceButtonOpensOnlyAWebAddress) {
    // Only addresses that begin with http or https open, in capitals too. A file address, a path
    // or text that looks like a command option leaves the button shown but without effect, and an
    // empty address hides it.
    const struct {
        const char* advice;
        bool shown;
        bool opens;
    } cases[] = {
        {"https://store.example/service", true, true},
        {"HTTP://store.example/service", true, true},
        {"file:///etc/passwd", true, false},
        {"/home", true, false},
        {"--help", true, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        catalogue({{1, "甲"}}, std::string("\"pack\":1,\"advice\":\"") + c.advice + "\"");
        // `opened` gathers what the window asked to have opened; without clearing it, an address
        // from an earlier round would count for this one.
        opened.clear();
        open();
        // Visibility is checked on "servicebtn", while the click below goes to another control,
        // "Service".
        EXPECT_EQ(control("servicebtn")->IsVisible(), c.shown) << c.advice;
        if (c.shown) {
            ASSERT_TRUE(testing_support::click(control("Service"))) << c.advice;
        }
        EXPECT_EQ(opened, c.opens ? std::vector<std::string>{c.advice} : std::vector<std::string>{})
            << c.advice;
        CFrameWnd::Destroy();
    }
}

TEST_F(FrameTest, FolderButtonOpensTheDownloadFolder) {
    global().settings.saveDir = (home.path() / "Tavrinel").string();
    open();
    ASSERT_TRUE(testing_support::click(control("ToOpenDir")));
    EXPECT_EQ(opened, std::vector<std::string>{global().settings.saveDir});
}

TEST_F(FrameTest, BackButtonShowsOnTheDetailPagesOnly) {
    open();
    // The order moves back and forth across the limit, so the button has to appear and disappear
    // several times: 4 shows it, 0 hides it, 5 shows it again. Index 3 is the highest one without
    // it.
    for (int index : {4, 0, 5, 1, 6, 3, 4, 2}) {
        pages()->SelectItem(index);
        EXPECT_EQ(control("PreviousUI")->IsVisible(), index > 3) << index;
    }
    pages()->SelectItem(5);
    ASSERT_TRUE(testing_support::click(control("PreviousUI")));
    // Back leads to the catalogue, although the page selected before 5 was 2.
    EXPECT_EQ(page(), CFrameWnd::kCataloguePage);
    EXPECT_FALSE(control("PreviousUI")->IsVisible());
}

TEST_F(FrameTest, MembershipOfferFollowsTheCatalogue) {
    // Being a member outweighs the offer: the last two rows differ in `pack` and expect the same
    // result.
    const struct {
        int advanced;
        int pack;
        bool offered;  // the three buttons are "PayVip" and the advertisement is shown
        bool member;   // the buttons are "NoAction" and disabled
    } cases[] = {{0, 1, true, false}, {0, 0, false, false}, {1, 1, false, true}, {1, 0, false, true}};
    for (const auto& c : cases) {
        global().homeReply = {};
        json::decode(catalogueReply({{1, "甲"}}, "\"pack\":" + std::to_string(c.pack) + ",\"price\":88.8"),
                     global().homeReply);
        // Written into the decoded reply before applyStoreOptions(), which otherwise would not
        // take it into account.
        global().homeReply.data.advanced = static_cast<int16_t>(c.advanced);
        applyStoreOptions(global());
        open();
        const std::string why = "advanced " + std::to_string(c.advanced) + ", pack " + std::to_string(c.pack);
        auto* ad = dynamic_cast<CLabelUI*>(control("VipAdText"));
        ASSERT_NE(ad, nullptr);
        if (c.member) {
            // For a member the button has been renamed, so a lookup by its old name finds nothing.
            EXPECT_EQ(control("PayVip1"), nullptr) << why;
            EXPECT_EQ(textOf(ad), "您已是永久会员，全场游戏及修改器地图包免费畅玩！") << why;
            EXPECT_TRUE(control("VIPSale")->IsVisible()) << why;
            // The card says what the member has, and offers nothing to buy.
            EXPECT_EQ(textOf(control("VIPSale")), "尊贵永久会员") << why;
            EXPECT_EQ(shownButtons(ad->GetParent()), 0) << why;
            int disabled = 0;
            // Goes through the whole window, because the three buttons sit on different pages and
            // share one name, of which a lookup by name would give a single control.
            frame->GetManager().GetRoot()->ForEachControl([&](CControlUI* each) {
                disabled += each->GetName() == "NoAction" && !each->IsEnabled() ? 1 : 0;
            });
            EXPECT_EQ(disabled, 3) << why;
        } else if (c.offered) {
            // The price 88.8 from the catalogue is shown with two decimals, as 88.80.
            EXPECT_EQ(textOf(ad), "88.80 元成为永久会员，所有游戏及修改器地图包，全部免费下！") << why;
            EXPECT_TRUE(ad->IsShowHtml()) << why;
            EXPECT_TRUE(ad->IsVisible()) << why;
            EXPECT_EQ(textOf(control("PayVip")), "点击此处") << why;
            EXPECT_EQ(textOf(control("VIPSale")), "永久会员 限时特惠") << why;
            EXPECT_EQ(shownButtons(ad->GetParent()), 1) << why;
        } else {
            EXPECT_FALSE(ad->IsVisible()) << why;
            EXPECT_FALSE(control("VIPSale")->IsVisible()) << why;
            // Without an offer the button keeps the name "PayVip1" and is merely hidden, unlike
            // for a member, where that name is gone.
            EXPECT_FALSE(control("PayVip1")->IsVisible()) << why;
        }
        CFrameWnd::Destroy();
    }
}

TEST_F(FrameTest, MembershipButtonOpensTheMembershipPage) {
    global().payMethod = kPayWechat;
    open();
    ASSERT_TRUE(testing_support::click(control("PayVip")));
    EXPECT_EQ(page(), CFrameWnd::kMembershipPage);
    // The payment method chosen in the global state is preselected on the membership page, whose
    // option is "Wepay2"; the order page has its own, "Wepay1".
    EXPECT_TRUE(dynamic_cast<COptionUI*>(control("Wepay2"))->IsSelected());
}

TEST_F(FrameTest, NavigationFollowsThePageAndBringsItsPageBack) {
    open();
    const auto selected = [&](const char* nav) {
        return dynamic_cast<COptionUI*>(control(nav))->IsSelected();
    };
    post(frame_msg::kShowOrders);
    EXPECT_EQ(page(), CFrameWnd::kOrdersPage);
    EXPECT_TRUE(selected("NavOrders"));
    EXPECT_FALSE(selected("NavGames"));
    // From a page below the catalogue, its navigation button, still selected, brings the catalogue back.
    ASSERT_TRUE(testing_support::click(control("NavGames")));
    // operator[] adds an empty entry when the game has none, which is enough for the details page
    // to be shown without asking the store.
    global().gameCache[global().currentGameId];
    post(frame_msg::kShowDetails);
    ASSERT_EQ(page(), CFrameWnd::kDetailsPage);
    EXPECT_TRUE(selected("NavGames"));
    ASSERT_TRUE(testing_support::click(control("NavGames")));
    EXPECT_EQ(page(), CFrameWnd::kCataloguePage);
}

// Whatever way a page is opened, the navigation highlights the button of the page shown and no other: a
// game's details and its order count as the catalogue's, the membership has no button of its own. Each
// way starts from where the one before it left the window.
TEST_F(FrameTest, NavigationHighlightsThePageShownHoweverItWasOpened) {
    open();
    // Several pages have a button named "PayVip", so `page` narrows the search to one of them;
    // nullptr searches the whole window. Everything is captured by value because the returned
    // function runs after clickOn() has ended. A failed ASSERT leaves just that function, and the
    // loop below goes on to its checks.
    const auto clickOn = [this](const char* page, const char* name) {
        return [this, page, name] {
            CControlUI* button = page != nullptr ? control(page)->FindControl(name) : control(name);
            ASSERT_NE(button, nullptr) << name;
            ASSERT_TRUE(testing_support::click(button)) << name;
            ASSERT_TRUE(flushPostedEvents()) << name;
        };
    };
    const auto message = [this](UINT number) { return [this, number] { post(number); }; };
    // As a game's tile does once the game's details are loaded.
    const auto tile = [this] {
        // 11 is a game of the default catalogue that SetUp() loaded.
        global().currentGameId = 11;
        global().gameCache[11];
        post(frame_msg::kShowDetails);
    };
    // A row's expected highlight can differ from its page: the details and order pages expect
    // "NavGames", and the membership page expects none at all.
    const struct {
        const char* way;
        std::function<void()> open;
        int page;
        const char* highlighted;  // nullptr: none
    } ways[] = {
        {"my orders' button", clickOn(nullptr, "NavOrders"), CFrameWnd::kOrdersPage, "NavOrders"},
        {"the membership card", clickOn(nullptr, "PayVip"), CFrameWnd::kMembershipPage, nullptr},
        {"the back button", clickOn(nullptr, "PreviousUI"), CFrameWnd::kCataloguePage, "NavGames"},
        {"the help's button", clickOn(nullptr, "NavHelp"), 3, "NavHelp"},
        {"the membership card, from help", clickOn(nullptr, "PayVip"), CFrameWnd::kMembershipPage, nullptr},
        {"the downloads' button", clickOn(nullptr, "NavDownloads"), CFrameWnd::kDownloadsPage,
         "NavDownloads"},
        {"a paid order", message(frame_msg::kShowOrders), CFrameWnd::kOrdersPage, "NavOrders"},
        {"a new download", message(frame_msg::kShowDownloads), CFrameWnd::kDownloadsPage, "NavDownloads"},
        {"the catalogue's button", clickOn(nullptr, "NavGames"), CFrameWnd::kCataloguePage, "NavGames"},
        {"a game's tile", tile, CFrameWnd::kDetailsPage, "NavGames"},
        {"the membership button on the details", clickOn("DetailFrame", "PayVip"), CFrameWnd::kMembershipPage,
         nullptr},
        // Highlighting the catalogue's button for a page below it does not show the catalogue itself.
        {"a version's buy button", message(frame_msg::kShowCreateOrder), CFrameWnd::kCreateOrderPage,
         "NavGames"},
        {"the membership button on the order", clickOn("CreateOrder", "PayVip"), CFrameWnd::kMembershipPage,
         nullptr},
        {"a paid membership", message(frame_msg::kShowOrders), CFrameWnd::kOrdersPage, "NavOrders"},
        {"the membership message", message(frame_msg::kShowMembership), CFrameWnd::kMembershipPage, nullptr},
        {"a game's tile, from the membership", tile, CFrameWnd::kDetailsPage, "NavGames"},
        {"the downloads' button, from the details", clickOn(nullptr, "NavDownloads"),
         CFrameWnd::kDownloadsPage, "NavDownloads"},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        way.open();
        EXPECT_EQ(page(), way.page);
        // All the selected entries are collected, so that two highlighted at once fail as surely
        // as a wrong one.
        std::vector<std::string> highlighted;
        for (const char* nav : {"NavGames", "NavDownloads", "NavOrders", "NavHelp"}) {
            if (dynamic_cast<COptionUI*>(control(nav))->IsSelected()) {
                highlighted.push_back(nav);
            }
        }
        EXPECT_EQ(highlighted, way.highlighted != nullptr ? std::vector<std::string>{way.highlighted}
                                                          : std::vector<std::string>{});
    }
}

TEST_F(FrameTest, PageMessagesSelectTheirPages) {
    global().payMethod = kPayWechat;
    open();
    post(frame_msg::kShowDownloads);
    EXPECT_EQ(page(), CFrameWnd::kDownloadsPage);
    post(frame_msg::kShowCreateOrder, 101);
    EXPECT_EQ(page(), CFrameWnd::kCreateOrderPage);
    // The order page takes its preselected payment option from the same global setting as the
    // membership page.
    EXPECT_TRUE(dynamic_cast<COptionUI*>(control("Wepay1"))->IsSelected());
    global().gameCache[global().currentGameId];  // the details page shows a game whose details are loaded
    post(frame_msg::kShowDetails);
    EXPECT_EQ(page(), CFrameWnd::kDetailsPage);
    post(frame_msg::kShowOrders);
    EXPECT_EQ(page(), CFrameWnd::kOrdersPage);

    global().payMethod = kPayAlipay;
    // Set to an ordinary game so that the change to 999 below is visible: opening the membership
    // page replaces the current game's id.
    global().currentGameId = 12;
    post(frame_msg::kShowMembership);
    EXPECT_EQ(page(), CFrameWnd::kMembershipPage);
    EXPECT_EQ(global().currentGameId, 999);
    EXPECT_TRUE(dynamic_cast<COptionUI*>(control("Alipay2"))->IsSelected());

    // Unused numbers change nothing.
    for (UINT unused : {1386u, 1388u, 1391u, 1394u, 1396u, 1500u}) {
        // Posted while the membership page is up, so a number that did select some other page
        // would show in the check after the loop.
        post(unused);
    }
    EXPECT_EQ(page(), CFrameWnd::kMembershipPage);
    EXPECT_TRUE(frame->IsWindow());
}

TEST_F(FrameTest, QuitMessageAsksFirst) {
    open();
    answer("cancel_btn");
    post(frame_msg::kQuit);
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    // The answered question is not yet the end of handling it; this runs what remains before the
    // window is checked to be still open.
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(frame->IsWindow());
    // A new handler is needed, as answer() serves just the next message.
    answer("confirm_btn");
    post(frame_msg::kQuit);
    ASSERT_TRUE(waitUntil([&] { return !frame->IsWindow(); }));
}

TEST_F(FrameTest, AgreementShowsTheDocumentOfTheWorkingFolder) {
    const fs::path previous = fs::current_path();
    // The agreement is looked up in the working folder, so that is moved to the test's home, where
    // the document is written next. It belongs to the whole process and is put back below.
    fs::current_path(home.path());
    testing_support::writeFile(home.path() / "Agreement.rtf", R"({\rtf1\ansi Terms of use\par})");
    open();
    std::string document;
    watch.onWindow("licenseframe", [&](CWindowWnd* dialog) {
        // Copied out inside the handler, since the dialog is closed by the key press that follows.
        document = textOf(findControl(dialog, "HelpDoc"));
        testing_support::pressKey(dialog, Qt::Key_Escape);
    });
    post(frame_msg::kShowLicense);
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    fs::current_path(previous);
    EXPECT_NE(document.find("Terms of use"), std::string::npos) << document;
    EXPECT_TRUE(waitUntil([] { return findWindow("licenseframe") == nullptr; })) << "Escape closes it";
}

TEST_F(FrameTest, HelpPageReadsItsDocumentOnceWhenFirstShown) {
    const fs::path previous = fs::current_path();
    fs::current_path(home.path());
    testing_support::writeFile(home.path() / "Help.rtf", R"({\rtf1\ansi How to buy\par})");
    open();
    // Before the page is first shown its control does not hold the document yet.
    EXPECT_EQ(textOf(control("HelpDoc")).find("How to buy"), std::string::npos);
    // Shows the help page, leaves it and shows it again: a second reading that added to the text
    // would make the sentence appear twice.
    for (int index : {3, 0, 3}) {
        pages()->SelectItem(index);
    }
    fs::current_path(previous);
    const std::string help = textOf(control("HelpDoc"));
    const auto first = help.find("How to buy");
    ASSERT_NE(first, std::string::npos) << help;
    // Searches on from just behind the first match, so anything found here would be a second copy.
    EXPECT_EQ(help.find("How to buy", first + 1), std::string::npos) << help;
}

TEST_F(FrameTest, MenuSitsUnderItsButtonAndPostsItsCommands) {
    open();
    ASSERT_TRUE(testing_support::click(control("menubtn")));
    CWindowWnd* menu = testing_support::waitForWindow("menu");
    ASSERT_NE(menu, nullptr);
    const QRect button = control("menubtn")->GetPos();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to reach the row below
    // it: a button with top 10 and height 20 has bottom 29, and the menu starts at 30.
    EXPECT_EQ(menu->GetWidget()->pos(), frame->ClientToScreen(QPoint(button.left(), button.bottom() + 1)));

    bool settingsOpened = false;
    watch.onWindow("optionframe", [&](CWindowWnd* dialog) {
        settingsOpened = true;
        testing_support::click(findControl(dialog, "Cancal"));
    });
    ASSERT_TRUE(testing_support::click(findControl(menu, "OpenOption")));
    // Waits for both effects of the command: the settings have come up and the menu has closed.
    ASSERT_TRUE(waitUntil([&] { return settingsOpened && findWindow("menu") == nullptr; }));

    // The first menu is gone after its command, so it is opened again and the pointer fetched
    // anew.
    ASSERT_TRUE(testing_support::click(control("menubtn")));
    menu = testing_support::waitForWindow("menu");
    ASSERT_NE(menu, nullptr);
    std::string asked;
    answer("cancel_btn", &asked);
    ASSERT_TRUE(testing_support::click(findControl(menu, "MenuClose")));
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    EXPECT_EQ(asked, kQuitQuestion);
    // The menu's close entry asks the same question as the close button, and cancelling it keeps
    // the window.
    EXPECT_TRUE(frame->IsWindow());
}

// The settings are reached from the keyboard alone: Tab to the menu button, Enter, Down to 设置, Enter.
TEST_F(FrameTest, MenuOpensAndChoosesFromTheKeyboard) {
    open();
    // Keys go to the focused widget of the active window, so the window has to be active before
    // the first one is pressed.
    frame->GetWidget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return frame->GetWidget()->isActiveWindow(); }));
    // The focus the window comes up with is not the user's: Tab until the button has it from the keyboard.
    for (int tab = 0; tab < 40; ++tab) {
        // At most 40 presses: a button that Tab never reaches ends the test at the check below
        // instead of looping for ever.
        testing_support::pressKeyAtFocus(frame, Qt::Key_Tab);
        if (testing_support::focusedControl(frame) == control("menubtn")) {
            break;
        }
    }
    ASSERT_EQ(testing_support::focusedControl(frame), control("menubtn"));
    testing_support::pressKeyAtFocus(frame, Qt::Key_Return);
    CWindowWnd* menu = testing_support::waitForWindow("menu");
    ASSERT_NE(menu, nullptr);

    bool settingsOpened = false;
    watch.onWindow("optionframe", [&](CWindowWnd* dialog) {
        settingsOpened = true;
        testing_support::click(findControl(dialog, "Cancal"));
    });
    // The keys are still sent to the main window's focus while the menu is open, and the menu has
    // to respond to them from there.
    testing_support::pressKeyAtFocus(frame, Qt::Key_Down);
    // Qt's under-mouse state serves as the sign that the entry is highlighted, though no mouse has
    // moved.
    EXPECT_TRUE(findControl(menu, "OpenOption")->GetWidget()->underMouse()) << "lit";
    testing_support::pressKeyAtFocus(frame, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return settingsOpened && findWindow("menu") == nullptr; }));
}

// A navigation entry focused from the keyboard opens its page with Enter (the keypad's too) as with
// Space.
TEST_F(FrameTest, NavigationEntriesOpenTheirPageWithEnterAsWithSpace) {
    open();
    // The catalogue comes last, so going from one entry to the next, and from the last to the
    // first under the next key, always has to change the page.
    const struct {
        const char* entry;
        int page;
    } entries[] = {
        {"NavDownloads", CFrameWnd::kDownloadsPage},
        {"NavOrders", CFrameWnd::kOrdersPage},
        {"NavHelp", CFrameWnd::kHelpPage},
        {"NavGames", CFrameWnd::kCataloguePage},
    };
    // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter with the keypad
    // modifier.
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {{Qt::Key_Return, Qt::NoModifier}, {Qt::Key_Enter, Qt::KeypadModifier}, {Qt::Key_Space, {}}};
    for (const auto& key : keys) {
        for (const auto& entry : entries) {
            // My orders are fetched in a window of their own, which takes the front while it is up.
            frame->GetWidget()->activateWindow();
            ASSERT_TRUE(waitUntil([&] { return frame->GetWidget()->isActiveWindow(); }));
            // Puts the focus on the entry directly, so that the test does not depend on the Tab
            // order.
            FocusFromKeyboard(control(entry.entry)->GetWidget());
            testing_support::pressKeyAtFocus(frame, key.key, key.modifiers);
            ASSERT_TRUE(flushPostedEvents());
            EXPECT_EQ(page(), entry.page) << entry.entry << " key " << key.key;
            EXPECT_TRUE(dynamic_cast<COptionUI*>(control(entry.entry))->IsSelected()) << entry.entry;
        }
    }
}

TEST_F(FrameTest, MenuClosesWithoutACommandWhenTheUserPressesElsewhere) {
    open();
    ASSERT_TRUE(testing_support::click(control("menubtn")));
    ASSERT_NE(testing_support::waitForWindow("menu"), nullptr);
    // Pressed on a control of the main window, outside the menu, as a user would to dismiss it.
    QTest::mousePress(control("GameList")->GetWidget(), Qt::LeftButton);
    QTest::mouseRelease(control("GameList")->GetWidget(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return findWindow("menu") == nullptr; }));
    // A command posted by the closing menu would open one of the two dialogs now, before they are
    // looked for.
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_EQ(findWindow("optionframe"), nullptr);
    EXPECT_EQ(findWindow("msgframe"), nullptr);
}

TEST_F(FrameTest, SlideShowTurnsEveryThreeSecondsOnlyOnTheDetailsPage) {
    open();
    auto* slides = dynamic_cast<CTabLayoutUI*>(control("GraphUI"));
    ASSERT_NE(slides, nullptr);
    // Three plain controls stand in for a game's pictures, which is enough to see the turning and
    // the return to the first.
    for (int i = 0; i < 3; ++i) {
        slides->Add(new CControlUI());
    }
    slides->SelectItem(0);
    EXPECT_TRUE(frame->HasTimer(CFrameWnd::kSlideTimer));

    std::vector<int> shown;
    pages()->SelectItem(CFrameWnd::kCataloguePage);
    // The timer message is sent by hand, so the test need not wait for the real interval. On the
    // catalogue page it must leave slide 0 selected.
    frame->SendMessage(WM_TIMER, CFrameWnd::kSlideTimer);
    shown.push_back(slides->GetCurSel());
    pages()->SelectItem(CFrameWnd::kDetailsPage);
    // Four ticks over three slides show the wrap-around: from slide 0 they select 1, 2, 0 and 1,
    // which follow the 0 noted on the catalogue page.
    for (int tick = 0; tick < 4; ++tick) {
        frame->SendMessage(WM_TIMER, CFrameWnd::kSlideTimer);
        shown.push_back(slides->GetCurSel());
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0, 1}));
}

}  // namespace
