// Every window as a screen reader finds it, read through AT-SPI on a desktop of the test's own, against a
// running devstore: each page of the main window, a game's details, its order, the payment, the message
// that tells the payment went through, the order's files, the download list and its menus, the settings
// and the user agreement. A window must say whether it is a frame, a dialog or a menu, under its title;
// every control must have a name, and no two controls of one kind on one page the same one.
//
// With TAVRINEL_READER_OUTLINE set, what the reader read is printed, window by window.
#include "devstore/devstore_fixture.h"
#include "store/store_options.h"
#include "ui/CLoadingDlg.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "screen_reader.h"
#include "store_ui_fixture.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace store_ui;
using screen_reader::Accessible;
using screen_reader::Outline;
using screen_reader::ReaderDesktop;

// What arranges or says rather than acts: a reader passes over a layout, and a text says itself.
const std::set<std::string> kPassedOver = {"filler", "panel", "label"};
// The roles a window may have, and the one a menu has.
const std::set<std::string> kWindowRoles = {"frame", "dialog"};
constexpr const char* kMenuRole = "popup menu";

void collectProblems(const Accessible& accessible, std::map<std::pair<std::string, std::string>, int>& named,
                     std::vector<std::string>& problems) {
    for (const Accessible& child : accessible.children) {
        if (kPassedOver.count(child.role) == 0) {
            if (child.name.empty()) {
                problems.push_back("a " + child.role + " without a name, in " + accessible.role + " “" +
                                   accessible.name + "”");
            } else if (++named[{child.role, child.name}] == 2) {
                problems.push_back("two of " + child.role + " “" + child.name + "”");
            }
        }
        collectProblems(child, named, problems);
    }
}

bool holdsMenuItems(const Accessible& accessible) {
    for (const Accessible& child : accessible.children) {
        if (child.role == "menu item" || holdsMenuItems(child)) {
            return true;
        }
    }
    return false;
}

// What a reader could not tell of a window: what it is, what a control is called, which of two
// controls of one name is which.
std::vector<std::string> problemsOf(const Accessible& window) {
    std::vector<std::string> problems;
    const bool menu = window.role == kMenuRole && holdsMenuItems(window);
    if (kWindowRoles.count(window.role) == 0 && !menu) {
        problems.push_back("a window that is a " + window.role + ", neither a frame nor a dialog");
    }
    if (window.name.empty()) {
        problems.push_back("a window without a title");
    }
    std::map<std::pair<std::string, std::string>, int> named;
    collectProblems(window, named, problems);
    return problems;
}

// The objects of `role` called `name` in the tree.
int countOf(const Accessible& accessible, const std::string& role, const std::string& name) {
    int count = accessible.role == role && accessible.name == name ? 1 : 0;
    for (const Accessible& child : accessible.children) {
        count += countOf(child, role, name);
    }
    return count;
}

// The catalogue of the test store, with both versions of the first game on sale.
std::string catalogueWithTwoVersions() {
    std::string text = devstore_testing::smallCatalogueText();
    const std::string hidden = R"("price": 98, "visible": false,)";
    text.replace(text.find(hidden), hidden.size(), R"("price": 98,)");
    return text;
}

constexpr const char* kMain = "Tavrinel2.0";

// What the reader must find on the way, beyond the rules every window keeps: a role and a name.
struct Heard {
    std::string role;
    std::string name;
};

void expectHeard(const Accessible& window, const std::vector<Heard>& expected) {
    for (const Heard& heard : expected) {
        EXPECT_EQ(countOf(window, heard.role, heard.name), 1) << heard.role << " “" << heard.name << "” in:\n"
                                                              << Outline(window);
    }
}

class ScreenReaderTest : public StoreUiTest {
protected:
    static void SetUpTestSuite() {
        // Before the application object, which the first test makes on the desktop it names.
        if (ReaderDesktop::Missing().empty()) {
            ReaderDesktop::Instance();
        }
    }

    void SetUp() override {
        if (const std::string missing = ReaderDesktop::Missing(); !missing.empty()) {
            GTEST_SKIP() << "a screen reader cannot run here: " << missing;
        }
        ASSERT_EQ(ReaderDesktop::Instance().Failure(), "");
        StoreUiTest::SetUp();
        devstore_testing::actAsTheTestMachine();
        saveDir = home.path() / "Games";
        std::filesystem::create_directories(saveDir);
        global().settings.saveDir = saveDir.string();
        ASSERT_EQ(RunLoading(requestCatalogue, 0), 1);
        applyStoreOptions(global());
        frame = openFrame();
    }

    CControlUI* control(const char* name) const { return findControl(frame, name); }
    CContainerUI* list(const char* name) const { return dynamic_cast<CContainerUI*>(control(name)); }
    int page() const { return dynamic_cast<CTabLayoutUI*>(control("RightTablayout"))->GetCurSel(); }

    // Reads every window shown once the one titled `title` is, checks each and gives the one of that title.
    Accessible read(const std::string& title) {
        EXPECT_TRUE(flushPostedEvents()) << "pending layouts";
        const std::vector<Accessible> windows = ReaderDesktop::Instance().ReadWindows(title);
        Accessible found;
        for (const Accessible& window : windows) {
            const std::string outline = Outline(window);
            if (std::getenv("TAVRINEL_READER_OUTLINE") != nullptr) {
                std::cout << outline << std::endl;
            }
            std::string problems;
            for (const std::string& problem : problemsOf(window)) {
                problems += problem + "\n";
            }
            EXPECT_EQ(problems, "") << "in the window read as:\n" << outline;
            if (window.name == title) {
                found = window;
            }
        }
        EXPECT_EQ(found.name, title) << "no window of that title was read";
        return found;
    }

    // Reads the payment window, then pays the order it shows in the store's simulator; reads the message
    // that tells the payment went through and confirms it.
    void payInTheSimulator(const std::vector<Heard>& expected) {
        watch.onWindow("payframe", [this, expected](CWindowWnd*) {
            expectHeard(read("扫码支付"), expected);
            const std::string order = global().createReply.data.order;
            auto client = store.client();
            EXPECT_TRUE(client->Get("/pay/" + order));
            EXPECT_TRUE(client->Post("/pay/" + order + "/confirm", "", "application/x-www-form-urlencoded"));
        });
        watch.onWindow("msgframe", [this](CWindowWnd* message) {
            expectHeard(read("提示"), {{"dialog", "提示"}, {"push button", "确定"}});
            EXPECT_TRUE(testing_support::click(findControl(message, "confirm_btn")));
        });
    }
    static void closeMenu(const char* name) {
        if (CWindowWnd* menu = testing_support::findWindow(name)) {
            menu->Close(0);
        }
        EXPECT_TRUE(waitUntil([&] { return testing_support::findWindow(name) == nullptr; }));
    }

    devstore_testing::RunningStore store{catalogueWithTwoVersions()};
    std::filesystem::path saveDir;
    CFrameWnd* frame = nullptr;
};

TEST_F(ScreenReaderTest, EveryPageOfTheMainWindowReadsWhole) {
    expectHeard(read(kMain), {{"frame", kMain},
                              {"page tab", "游戏中心"},
                              {"list", "游戏列表"},
                              {"list item", "星落远征"},
                              {"push button", "星落远征"}});

    ASSERT_TRUE(testing_support::click(list("GameList")->GetItemAt(0)->FindControl("Icon")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }, 10s));
    expectHeard(read(kMain), {{"list", "版本列表"},
                              {"list item", "标准版，本体，8折，68.50 元"},
                              {"list item", "豪华版，本体与典藏，8折，98.00 元"},
                              {"push button", "立即购买 标准版"},
                              {"push button", "立即购买 豪华版"}});

    ASSERT_TRUE(testing_support::click(list("VersionList")->GetItemAt(0)->FindControl("BuyGame")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kCreateOrderPage; }));
    expectHeard(read(kMain), {{"list", "赠送内容列表"},
                              {"list", "增值插件列表"},
                              {"list item", "原声音乐集，12.00 元"},
                              {"check box", "+12.00元 原声音乐集"},
                              {"radio button", "支付宝"}});

    const struct {
        const char* entry;
        std::vector<Heard> heard;
    } pages[] = {
        {"NavDownloads", {{"page tab", "下载管理"}, {"label", "暂无下载任务"}, {"push button", "更多"}}},
        {"NavOrders", {{"page tab", "我的订单"}, {"label", "暂无订单"}}},
        {"NavHelp", {{"page tab", "使用帮助"}, {"text", "帮助文档"}}},
    };
    for (const auto& shown : pages) {
        ASSERT_TRUE(testing_support::click(control(shown.entry)));
        ASSERT_TRUE(flushPostedEvents());
        expectHeard(read(kMain), shown.heard);
    }
    ASSERT_TRUE(testing_support::click(control("PayVip")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kMembershipPage; }));
    expectHeard(read(kMain), {{"push button", "立即开通"}});
}

// From an order to its files downloading, and on to the membership: every dialog on the way, the pages
// they lead to, and the menus of the download list.
TEST_F(ScreenReaderTest, EveryWindowOfAPurchaseReadsWhole) {
    ASSERT_TRUE(testing_support::click(list("GameList")->GetItemAt(0)->FindControl("Icon")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }, 10s));
    ASSERT_TRUE(testing_support::click(list("VersionList")->GetItemAt(0)->FindControl("BuyGame")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kCreateOrderPage; }));
    ASSERT_TRUE(testing_support::click(list("PluginList")->GetItemAt(0)->FindControl("Plugin")));

    payInTheSimulator({{"dialog", "扫码支付"}, {"image", "支付二维码"}, {"push button", "关闭"}});
    ASSERT_TRUE(testing_support::click(findControl(frame, "CreateOrder")->FindControl("PostOrder")));
    ASSERT_TRUE(waitUntil(
        [&] { return page() == CFrameWnd::kOrdersPage && list("OrderList")->GetCount() == 1; }, 30s));
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    const std::string ordered = textOf(list("OrderList")->GetItemAt(0)->FindControl("CreateAt"));
    expectHeard(read(kMain),
                {{"list", "订单列表"},
                 {"push button", "下载，星落远征 标准版 包含：原声音乐集 新手礼包，" + ordered}});

    watch.onWindow("filesframe", [this](CWindowWnd* window) {
        auto* files = dynamic_cast<CContainerUI*>(findControl(window, "FileList"));
        EXPECT_TRUE(waitUntil([&] { return files->GetCount() == 2; }, 30s)) << files->GetCount() << " files";
        expectHeard(read("选择下载文件"), {{"dialog", "选择下载文件"},
                                           {"list", "文件列表"},
                                           {"check box", "星落远征 安装包"},
                                           {"check box", "原声音乐"}});
        for (int i = 0; i < files->GetCount(); ++i) {
            testing_support::click(files->GetItemAt(i)->FindControl("IsDown"));
        }
        testing_support::click(findControl(window, "CreateTask"));
    });
    ASSERT_TRUE(testing_support::click(list("OrderList")->GetItemAt(0)->FindControl("Download")));
    ASSERT_TRUE(waitUntil(
        [&] { return page() == CFrameWnd::kDownloadsPage && list("DownloadList")->GetCount() == 2; }, 10s));
    ASSERT_TRUE(waitUntil([&] { return watch.idle(); }));
    expectHeard(read(kMain), {{"list", "下载列表"},
                              {"push button", "任务操作 alpha-setup.bin"},
                              {"push button", "任务操作 alpha-music.bin"}});

    ASSERT_TRUE(testing_support::click(list("DownloadList")->GetItemAt(0)->FindControl("Control")));
    expectHeard(read("任务操作 alpha-setup.bin"), {{"popup menu", "任务操作 alpha-setup.bin"}});
    closeMenu("menuwnd");
    ASSERT_TRUE(testing_support::click(control("DownMore")));
    expectHeard(read("下载管理菜单"), {{"menu item", "全部暂停"}, {"menu item", "打开目录"}});
    closeMenu("menuwnd");

    // The membership, and a game's details as a member sees them.
    ASSERT_TRUE(testing_support::click(control("PayVip")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kMembershipPage; }));
    payInTheSimulator({{"dialog", "扫码支付"}});
    ASSERT_TRUE(testing_support::click(findControl(frame, "PayMember")->FindControl("PostOrder")));
    ASSERT_TRUE(waitUntil([&] { return watch.idle() && global().homeReply.data.advanced == 1; }, 30s));
    ASSERT_TRUE(testing_support::click(control("NavGames")));
    ASSERT_TRUE(testing_support::click(list("GameList")->GetItemAt(0)->FindControl("Icon")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }, 10s));
    expectHeard(read(kMain), {{"push button", "下载 标准版"}, {"push button", "下载 豪华版"}});
}

TEST_F(ScreenReaderTest, TheMenuSettingsAndAgreementReadWhole) {
    ASSERT_TRUE(testing_support::click(control("menubtn")));
    expectHeard(read("菜单"), {{"popup menu", "菜单"}, {"menu item", "设置"}, {"menu item", "退出程序"}});
    watch.onWindow("optionframe", [this](CWindowWnd* dialog) {
        expectHeard(read("设置"), {{"dialog", "设置"},
                                   {"text", "下载限速（KB/s）"},
                                   {"check box", "开机自动启动"},
                                   {"push button", "取消"}});
        testing_support::click(findControl(dialog, "Cancal"));
    });
    ASSERT_TRUE(testing_support::click(findControl(testing_support::findWindow("menu"), "OpenOption")));
    ASSERT_TRUE(waitUntil([&] { return watch.idle() && findWindow("optionframe") == nullptr; }, 10s));

    ASSERT_TRUE(testing_support::click(control("menubtn")));
    ASSERT_NE(testing_support::waitForWindow("menu"), nullptr);
    watch.onWindow("licenseframe", [this](CWindowWnd* dialog) {
        expectHeard(read("用户协议"), {{"dialog", "用户协议"}});
        testing_support::click(findControl(dialog, "closebtn"));
    });
    ASSERT_TRUE(testing_support::click(findControl(testing_support::findWindow("menu"), "OpenLicense")));
    ASSERT_TRUE(waitUntil([&] { return watch.idle() && findWindow("licenseframe") == nullptr; }, 10s));
}

}  // namespace
