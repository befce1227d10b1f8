/*
 * Drives a tab layout inside a real window: loaded from markup, switched page by page, then
 * emptied and refilled. The fixture installs the markup before it creates the window, then looks
 * the layout up by name. The tests judge a switch by the current index, the pages' visibility and
 * the notes the window has collected.
 */
#include "ui/toolkit/CTabLayoutUI.h"

#include "ui_fixture.h"

#include <memory>

namespace {

using namespace ui_testing;
using testing_support::findControlAs;

// Page indexes count from zero, so selectedid 1 opens on P1, the middle page.
constexpr const char* kTabs = R"(<Window size="200,100">
  <TabLayout name="RightTablayout" selectedid="1">
    <Control name="P0"/><Control name="P1"/><Control name="P2"/>
  </TabLayout>
</Window>)";

class TabLayoutTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Tabs.xml", kTabs}});
        window = std::make_unique<LayoutWindow>("Tabs.xml");
        ASSERT_NE(window->Create(0, "tabs", WS_POPUP | WS_VISIBLE, 0), 0u);
        tabs = findControlAs<CTabLayoutUI>(window.get(), "RightTablayout");
        ASSERT_NE(tabs, nullptr);
    }

    std::unique_ptr<LayoutWindow> window;
    CTabLayoutUI* tabs = nullptr;
};

TEST_F(TabLayoutTest, StartsOnTheLayoutsPageAndShowsOnlyIt) {
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_FALSE(tabs->GetItemAt(0)->IsVisible());
    EXPECT_TRUE(tabs->GetItemAt(1)->IsVisible());
    EXPECT_FALSE(tabs->GetItemAt(2)->IsVisible());
    EXPECT_EQ(tabs->GetItemAt(1)->GetWidget()->size(), QSize(200, 100));
}

TEST_F(TabLayoutTest, TabSelectCarriesTheNewAndOldIndex) {
    struct Case {
        int select;
        bool accepted;
        bool notified;
        int current;
    };
    // The cases share one layout and run in order, each starting from the page the last one left.
    // The final case goes from page 2 to page 0, so its note carries wParam 0 and lParam 2.
    const Case cases[] = {
        {2, true, true, 2},    // a new page
        {2, true, false, 2},   // the page already shown: nothing sent
        {3, false, false, 2},  // out of range
        {-1, false, false, 2},
        {0, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.select);
        const int before = tabs->GetCurSel();
        window->notes.clear();
        EXPECT_EQ(tabs->SelectItem(c.select), c.accepted);
        EXPECT_EQ(tabs->GetCurSel(), c.current);
        if (c.notified) {
            ASSERT_EQ(window->notes.size(), 1u);
            EXPECT_EQ(window->notes[0].type, "tabselect");
            EXPECT_EQ(window->notes[0].sender, "RightTablayout");
            EXPECT_EQ(window->notes[0].wParam, static_cast<WPARAM>(c.select));
            EXPECT_EQ(window->notes[0].lParam, before);
        } else {
            EXPECT_TRUE(window->notes.empty());
        }
    }
}

// The slide show empties the layout and fills it again; the first new page shows without an event.
TEST_F(TabLayoutTest, RefillingStartsAtTheFirstPage) {
    tabs->RemoveAll();
    EXPECT_EQ(tabs->GetCurSel(), -1);
    for (int i = 0; i < 3; ++i) {
        tabs->Add(new CControlUI());
    }
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_TRUE(tabs->GetItemAt(0)->IsVisible());
    EXPECT_FALSE(tabs->GetItemAt(1)->IsVisible());
    // The notes are not cleared in this test, so creating the window and emptying the layout must
    // have sent nothing either.
    EXPECT_TRUE(window->notes.empty());

    tabs->SelectItem(2);
    // The page shown keeps its place on screen while its index drops from 2 to 1, because a page
    // before it went.
    tabs->Remove(tabs->GetItemAt(0));
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_TRUE(tabs->GetItemAt(1)->IsVisible());
}

}  // namespace
