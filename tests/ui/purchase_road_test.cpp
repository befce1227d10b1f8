// The road of a purchase against a running devstore, the way a user walks it: a game bought with a plugin
// and paid in the store's payment simulator, its files downloaded from my orders; then the membership,
// and a version downloaded as a member.
#include "devstore/devstore_fixture.h"
#include "store/store_options.h"
#include "ui/CCreateOrder.h"
#include "ui/CLoadingDlg.h"
#include "ui/CPayMember.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "store_ui_fixture.h"

#include <cstdint>
#include <cstdlib>
#include <set>

namespace {

using namespace store_ui;

class PurchaseRoadTest : public StoreUiTest {
protected:
    void SetUp() override {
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
    CControlUI* onPage(const char* page, const char* name) const { return control(page)->FindControl(name); }
    CContainerUI* list(const char* name) const { return dynamic_cast<CContainerUI*>(control(name)); }
    int page() const { return dynamic_cast<CTabLayoutUI*>(control("RightTablayout"))->GetCurSel(); }

    // Pays the order the payment window shows, in the store's simulator: scanned, then confirmed.
    void payInTheSimulator() {
        watch.onWindow("payframe", [this](CWindowWnd*) {
            const std::string order = global().createReply.data.order;
            auto client = store.client();
            auto scanned = client->Get("/pay/" + order);
            EXPECT_TRUE(scanned && scanned->status == 200) << order;
            auto paid = client->Post("/pay/" + order + "/confirm", "", "application/x-www-form-urlencoded");
            EXPECT_TRUE(paid && paid->status == 200) << order;
        });
    }
    void answer(std::string* told) {
        watch.onWindow("msgframe", [told](CWindowWnd* message) {
            *told = textOf(findControl(message, "Output"));
            EXPECT_TRUE(testing_support::click(findControl(message, "confirm_btn")));
        });
    }
    // Ticks every file of the files window once it is filled, and hands them to the download list.
    void downloadEveryFile(std::size_t expected) {
        watch.onWindow("filesframe", [expected](CWindowWnd* window) {
            auto* files = dynamic_cast<CContainerUI*>(findControl(window, "FileList"));
            ASSERT_TRUE(waitUntil([&] { return files->GetCount() == static_cast<int>(expected); }, 10s));
            for (int i = 0; i < files->GetCount(); ++i) {
                testing_support::click(files->GetItemAt(i)->FindControl("IsDown"));
            }
            testing_support::click(findControl(window, "CreateTask"));
        });
    }
    // Waits for every row of the download list to say it is done.
    bool allDownloaded(std::size_t rows) {
        return waitUntil(
            [&] {
                auto* downloads = list("DownloadList");
                if (downloads->GetCount() != static_cast<int>(rows)) {
                    return false;
                }
                for (int i = 0; i < downloads->GetCount(); ++i) {
                    if (textOf(downloads->GetItemAt(i)->FindControl("Size")) != "已完成") {
                        return false;
                    }
                }
                return true;
            },
            30s);
    }
    std::string savedDigest(const char* file) const { return devstore_testing::sha256OfFile(saveDir / file); }
    std::string storeDigest(const char* file) const {
        return devstore_testing::sha256OfFile(store.folder().filesDir / file);
    }

    // With TAVRINEL_GRAB_DIR set, the main window is saved to PNG files there along the road, and the store
    // sends its files slowly enough to catch the download list at work.
    static const char* grabDir() { return std::getenv("TAVRINEL_GRAB_DIR"); }
    void grab(const char* name) {
        if (grabDir() != nullptr) {
            EXPECT_TRUE(flushPostedEvents()) << "pending layouts and repaints";
            testing_support::grabToPng(frame,
                                       std::filesystem::path(grabDir()) / (std::string(name) + ".png"));
        }
    }
    void grabWhileDownloading(const char* name) {
        if (grabDir() == nullptr) {
            return;
        }
        // A row with its speed in MB/s and its bar moved on: the list at work.
        EXPECT_TRUE(waitUntil(
            [&] {
                auto* downloads = list("DownloadList");
                for (int i = 0; i < downloads->GetCount(); ++i) {
                    CControlUI* row = downloads->GetItemAt(i);
                    auto* bar = dynamic_cast<CProgressUI*>(row->FindControl("Progress"));
                    if (textOf(row->FindControl("Speed")).find("MB/s") != std::string::npos &&
                        bar != nullptr && bar->GetValue() > 0) {
                        return true;
                    }
                }
                return false;
            },
            20s));
        grab(name);
    }

    devstore_testing::RunningStore store{devstore_testing::smallCatalogueText(),
                                         grabDir() != nullptr ? std::uint64_t{40 * 1024} : 0};
    std::filesystem::path saveDir;
    CFrameWnd* frame = nullptr;
};

TEST_F(PurchaseRoadTest, BuyPayDownloadThenBecomeAMemberAndDownloadAsOne) {
    // The first game's details, its only visible version, the music plugin ticked beside the preselected
    // gift.
    ASSERT_TRUE(testing_support::click(list("GameList")->GetItemAt(0)->FindControl("Icon")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }, 10s));
    ASSERT_EQ(list("VersionList")->GetCount(), 1);
    ASSERT_TRUE(testing_support::click(list("VersionList")->GetItemAt(0)->FindControl("BuyGame")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kCreateOrderPage; }));
    auto* plugins = list("PluginList");
    ASSERT_EQ(plugins->GetCount(), 2);
    for (int i = 0; i < plugins->GetCount(); ++i) {
        auto* plugin = dynamic_cast<COptionUI*>(plugins->GetItemAt(i)->FindControl("Plugin"));
        if (!plugin->IsSelected()) {
            testing_support::click(plugin);
        }
    }
    std::string told;
    payInTheSimulator();
    answer(&told);
    ASSERT_TRUE(testing_support::click(onPage("CreateOrder", "PostOrder")));
    ASSERT_TRUE(waitUntil(
        [&] { return page() == CFrameWnd::kOrdersPage && list("OrderList")->GetCount() == 1; }, 30s));
    EXPECT_EQ(told, kOrderPaidText);

    // My orders: the paid order, with both plugins in its title.
    CControlUI* row = list("OrderList")->GetItemAt(0);
    EXPECT_EQ(textOf(row->FindControl("Title")), "星落远征 标准版 包含：原声音乐集 新手礼包 ");
    EXPECT_EQ(textOf(row->FindControl("Status")), "已支付");
    grab("road-1-orders");
    downloadEveryFile(2);
    ASSERT_TRUE(testing_support::click(row->FindControl("Download")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDownloadsPage; }, 10s));
    grabWhileDownloading("road-2-downloading");
    ASSERT_TRUE(allDownloaded(2));
    grab("road-3-downloaded");
    for (const char* file : {"alpha-setup.bin", "alpha-music.bin"}) {
        EXPECT_EQ(savedDigest(file), storeDigest(file)) << file;
    }

    // The membership, bought and paid the same way.
    told.clear();
    frame->PostMessage(frame_msg::kShowMembership);
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kMembershipPage; }));
    payInTheSimulator();
    answer(&told);
    ASSERT_TRUE(testing_support::click(onPage("PayMember", "PostOrder")));
    ASSERT_TRUE(waitUntil(
        [&] { return page() == CFrameWnd::kOrdersPage && list("OrderList")->GetCount() == 2; }, 30s));
    EXPECT_EQ(told, kMemberPaidText);
    EXPECT_EQ(global().homeReply.data.advanced, 1);
    // The offer beside the pages now greets a member instead of selling the membership again.
    EXPECT_EQ(textOf(control("VipAdText")), "您已是永久会员，全场游戏及修改器地图包免费畅玩！");
    EXPECT_EQ(control("PayVip"), nullptr);
    std::set<std::string> titles;
    for (int i = 0; i < 2; ++i) {
        titles.insert(textOf(list("OrderList")->GetItemAt(i)->FindControl("Title")));
    }
    EXPECT_EQ(titles.count("永久会员"), 1u);
    grab("road-4-member-orders");

    // As a member, the second game's version downloads without an order of its own.
    ASSERT_TRUE(testing_support::click(control("NavGames")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kCataloguePage; }));
    ASSERT_TRUE(testing_support::click(list("GameList")->GetItemAt(1)->FindControl("Icon")));
    ASSERT_TRUE(waitUntil([&] { return page() == CFrameWnd::kDetailsPage; }, 10s));
    downloadEveryFile(1);
    ASSERT_TRUE(testing_support::click(list("VersionList")->GetItemAt(0)->FindControl("VipDown")));
    grabWhileDownloading("road-5-member-downloading");
    ASSERT_TRUE(allDownloaded(3));
    EXPECT_EQ(savedDigest("beta-setup.bin"), storeDigest("beta-setup.bin"));
}

}  // namespace
