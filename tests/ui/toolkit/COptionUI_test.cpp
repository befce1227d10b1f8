/*
 * Checks the ticked state of options: the order of their notifications, the one-of-a-group rule,
 * the link to a tab page and when clicks are ignored. One window holds a free option, a "pay" pair
 * and a "nav" pair bound to the two pages of a tab layout. The tests click options or set them
 * from code, then read IsSelected, the page index and the notes the window collected. Notes pile
 * up in the window, so tests that judge a single step clear them first.
 */
#include "ui/toolkit/COptionUI.h"

#include "ui/toolkit/CTabLayoutUI.h"
#include "ui_fixture.h"

#include <memory>

namespace {

using namespace ui_testing;
using testing_support::click;
using testing_support::findControlAs;

// Plugin has no group and so toggles freely. Alipay1 and PageA start ticked, which gives each
// group a known starting state.
constexpr const char* kOptions = R"(<Window size="300,200">
  <VerticalLayout>
    <HorizontalLayout height="40">
      <Option name="Plugin" text="plugin" width="100"/>
      <Option name="Alipay1" group="pay" selected="true" width="80"/>
      <Option name="Wepay1" group="pay" width="80"/>
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Option name="PageA" group="nav" width="60" bindtablayoutname="Pages" bindtabindex="0" selected="true"/>
      <Option name="PageB" group="nav" width="60" bindtablayoutname="Pages" bindtabindex="1"/>
    </HorizontalLayout>
    <TabLayout name="Pages"><Control name="First"/><Control name="Second"/></TabLayout>
  </VerticalLayout>
</Window>)";

class OptionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Options.xml", kOptions}});
        window = std::make_unique<LayoutWindow>("Options.xml");
        ASSERT_NE(window->Create(0, "options", WS_POPUP | WS_VISIBLE, 0), 0u);
    }
    COptionUI* option(const char* name) { return findControlAs<COptionUI>(window.get(), name); }

    std::unique_ptr<LayoutWindow> window;
};

// A handler that totals ticked items must see the state the user clicked on: "click" first, then the
// change of state.
TEST_F(OptionTest, ClickArrivesBeforeTheTickedStateChanges) {
    COptionUI* plugin = option("Plugin");
    ASSERT_NE(plugin, nullptr);
    std::vector<bool> seenAtClick;
    // Reads the state from inside the notification, because after click returns the change has
    // already been made.
    window->onNotify = [&](TNotifyUI& msg) {
        if (msg.sType == "click" && msg.pSender == plugin) {
            seenAtClick.push_back(plugin->IsSelected());
        }
    };

    ASSERT_TRUE(click(plugin));
    EXPECT_TRUE(plugin->IsSelected());
    ASSERT_TRUE(click(plugin));
    EXPECT_FALSE(plugin->IsSelected());

    // The first click finds the option unticked and the second finds it ticked, so the handler
    // sees the old state both times.
    EXPECT_EQ(seenAtClick, (std::vector<bool>{false, true}));
    std::vector<std::string> order;
    for (const Noted& note : window->notes) {
        if (note.sender == "Plugin") {
            order.push_back(note.type);
        }
    }
    EXPECT_EQ(order, (std::vector<std::string>{"click", "selectchanged", "click", "selectchanged"}));
}

TEST_F(OptionTest, GroupKeepsOneTickedAndClickingTheTickedOneKeepsIt) {
    COptionUI* alipay = option("Alipay1");
    COptionUI* wepay = option("Wepay1");
    ASSERT_TRUE(alipay->IsSelected());

    ASSERT_TRUE(click(wepay));
    EXPECT_TRUE(wepay->IsSelected());
    EXPECT_FALSE(alipay->IsSelected());

    // A free option would be unticked by this second click; one in a group stays ticked, so the
    // group is not left empty by a click.
    ASSERT_TRUE(click(wepay));
    EXPECT_TRUE(wepay->IsSelected());

    // Ticking from code (with notification) unticks the rest of the group too, without a "click".
    window->notes.clear();
    // Selected notifies where ShowSelected, tested below, stays silent. Two options change state
    // here, wepay off and alipay on, and two notes are expected.
    alipay->Selected(true);
    EXPECT_FALSE(wepay->IsSelected());
    for (const Noted& note : window->notes) {
        EXPECT_NE(note.type, "click");
    }
    EXPECT_EQ(window->notes.size(), 2u);
}

TEST_F(OptionTest, BoundOptionSelectsItsPage) {
    auto* pages = findControlAs<CTabLayoutUI>(window.get(), "Pages");
    ASSERT_EQ(pages->GetCurSel(), 0);
    // PageB carries bindtabindex 1, so the click moves the tab layout from page 0 to page 1.
    ASSERT_TRUE(click(option("PageB")));
    EXPECT_EQ(pages->GetCurSel(), 1);
}

// An option that only follows a page shown by other means is ticked without showing its own page and
// without a word to anyone; the others of its group are unticked the same way.
TEST_F(OptionTest, ShownSelectedFollowsWithoutSelectingItsPageOrNotifying) {
    auto* pages = findControlAs<CTabLayoutUI>(window.get(), "Pages");
    ASSERT_TRUE(option("PageA")->IsSelected());
    // Drops anything noted so far, so that the empty check at the end covers the ShowSelected
    // calls alone.
    window->notes.clear();
    option("PageB")->ShowSelected(true);
    EXPECT_TRUE(option("PageB")->IsSelected());
    EXPECT_FALSE(option("PageA")->IsSelected());
    // PageB is bound to page 1, yet page 0 stays: the tick changed without driving the tab layout.
    EXPECT_EQ(pages->GetCurSel(), 0);
    // Unticking this way leaves the group with nothing ticked, and PageA is not ticked again in
    // its place.
    option("PageB")->ShowSelected(false);
    EXPECT_FALSE(option("PageA")->IsSelected());
    EXPECT_FALSE(option("PageB")->IsSelected());
    EXPECT_TRUE(window->notes.empty());
    EXPECT_EQ(pages->GetCurSel(), 0);
}

TEST_F(OptionTest, DisabledOrHiddenOptionIgnoresClicks) {
    COptionUI* plugin = option("Plugin");
    plugin->SetEnabled(false);
    EXPECT_FALSE(plugin->Activate());
    // Enabled again before it is hidden, so that the second refusal can come from visibility
    // alone.
    plugin->SetEnabled(true);
    plugin->SetVisible(false);
    EXPECT_FALSE(plugin->Activate());
    EXPECT_FALSE(plugin->IsSelected());
    // A refused activation sends nothing at all, not even a "click".
    EXPECT_TRUE(window->notes.empty());
}

}  // namespace
