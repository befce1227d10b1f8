// The catalogue from a running devstore, the way the client meets it at start-up.
#include "devstore/devstore_fixture.h"
#include "support/https_pictures.h"
#include "ui/CLoadingDlg.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/image_store.h"

#include "store_ui_fixture.h"

namespace {

using namespace store_ui;

class DevstoreCatalogueTest : public StoreUiTest {
protected:
    void SetUp() override {
        StoreUiTest::SetUp();
        devstore_testing::actAsTheTestMachine();
        // The tiles' pictures are fetched as the program fetches them.
        testing_support::fetchPicturesOverHttps();
    }

    // Declared after the test server's settings, so the client's settings point here.
    devstore_testing::RunningStore store;
};

TEST_F(DevstoreCatalogueTest, EveryVisibleGameGetsATileWithItsPictureAndOpensItsDetails) {
    ASSERT_EQ(RunLoading(requestCatalogue, 0), 1);
    const auto& items = global().homeReply.data.items;
    ASSERT_EQ(items.size(), 3u);

    CFrameWnd* frame = openFrame();
    auto* list = dynamic_cast<CContainerUI*>(findControl(frame, "GameList"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetCount(), 2);
    EXPECT_EQ(textOf(list->GetItemAt(0)->FindControl("Product")), "星落远征");
    EXPECT_EQ(textOf(list->GetItemAt(1)->FindControl("Product")), "雪岭孤峰");

    // The tiles' pictures come from the store's picture addresses.
    for (const GameItem& item : items) {
        if (item.visible) {
            ASSERT_TRUE(waitUntil([&] { return ImageStore::Instance().RemoteSettled(item.logo); }, 10s));
            EXPECT_NE(ImageStore::Instance().Remote(item.logo), nullptr) << item.logo;
        }
    }

    ASSERT_TRUE(testing_support::click(list->GetItemAt(1)->FindControl("Icon")));
    auto* pages = dynamic_cast<CTabLayoutUI*>(findControl(frame, "RightTablayout"));
    ASSERT_TRUE(waitUntil([&] { return pages->GetCurSel() == CFrameWnd::kDetailsPage; }, 10s));
    EXPECT_EQ(global().currentGameId, 2);
    EXPECT_EQ(global().gameCache.count(2), 1u);
}

}  // namespace
