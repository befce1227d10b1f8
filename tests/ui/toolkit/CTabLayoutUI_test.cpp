#include "ui/toolkit/CTabLayoutUI.h"

#include "ui/toolkit/CRichEditUI.h"
#include "ui_fixture.h"

#include <memory>

namespace {

using namespace ui_testing;
using testing_support::findControlAs;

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
    const Case cases[] = {
        {2, true, true, 2},    // a new page
        {2, true, false, 2},   // the page already shown: nothing sent
        {3, false, false, 2},  // out of range
        {-1, false, false, 2}, {0, true, true, 0},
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
    EXPECT_TRUE(window->notes.empty());

    tabs->SelectItem(2);
    tabs->Remove(tabs->GetItemAt(0));
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_TRUE(tabs->GetItemAt(1)->IsVisible());
}

constexpr const char* kPages = R"(<Window size="200,100">
  <TabLayout name="Pages">
    <VerticalLayout name="First"><Label name="Hello" text="hello"/></VerticalLayout>
    <Container name="Second">
      <Control name="Under"/>
      <Control name="Middle" visible="false"/>
      <Control name="Over" float="true" pos="0,0,50,50"/>
      <RichEdit name="Doc" font="0"/>
    </Container>
  </TabLayout>
</Window>)";

// Where each child's widget sits among its siblings' (the later, the higher); -1 without a widget.
int stackPlace(CControlUI* control) {
    if (!control->HasWidget()) {
        return -1;
    }
    QWidget* widget = control->GetWidget();
    return widget->parentWidget() != nullptr
               ? static_cast<int>(widget->parentWidget()->children().indexOf(widget))
               : -1;
}

class LazyPagesTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Pages.xml", kPages}});
        window = std::make_unique<LayoutWindow>("Pages.xml");
        ASSERT_NE(window->Create(0, "pages", WS_POPUP | WS_VISIBLE, 0), 0u);
        tabs = findControlAs<CTabLayoutUI>(window.get(), "Pages");
        ASSERT_NE(tabs, nullptr);
    }

    CControlUI* control(const char* name) { return window->GetManager().FindControl(name); }

    std::unique_ptr<LayoutWindow> window;
    CTabLayoutUI* tabs = nullptr;
};

// A page not shown costs no widgets; selected, it gets them with what was set on its controls meanwhile,
// stacked in the layout's order, and a child shown later still goes under the ones after it.
TEST_F(LazyPagesTest, HiddenPageGetsItsWidgetsWhenFirstShown) {
    EXPECT_TRUE(control("Hello")->HasWidget());
    for (const char* name : {"Second", "Under", "Middle", "Over", "Doc"}) {
        EXPECT_FALSE(control(name)->HasWidget()) << name;
    }
    control("Under")->SetText("set while hidden");

    ASSERT_TRUE(tabs->SelectItem(1));
    for (const char* name : {"Second", "Under", "Over", "Doc"}) {
        ASSERT_TRUE(control(name)->HasWidget()) << name;
        EXPECT_TRUE(control(name)->GetWidget()->isVisible()) << name;
    }
    EXPECT_EQ(control("Under")->GetText(), "set while hidden");
    EXPECT_EQ(control("Second")->GetWidget()->size(), QSize(200, 100));
    EXPECT_FALSE(control("Middle")->HasWidget());
    EXPECT_LT(stackPlace(control("Under")), stackPlace(control("Over")));

    control("Middle")->SetVisible(true);
    ASSERT_TRUE(control("Middle")->HasWidget());
    EXPECT_TRUE(control("Middle")->GetWidget()->isVisible());
    EXPECT_LT(stackPlace(control("Under")), stackPlace(control("Middle")));
    EXPECT_LT(stackPlace(control("Middle")), stackPlace(control("Over")));
}

// Asking for the widget of a control on a hidden page makes it, under its page, and keeps it hidden.
TEST_F(LazyPagesTest, WidgetAskedForOnAHiddenPageStaysUnderItsPage) {
    auto* doc = dynamic_cast<CRichEditUI*>(control("Doc"));
    ASSERT_NE(doc, nullptr);
    doc->SetText("the document");
    ASSERT_TRUE(doc->HasWidget());
    EXPECT_EQ(doc->GetWidget()->parentWidget(), control("Second")->GetWidget());
    EXPECT_FALSE(doc->GetWidget()->isVisible());
    EXPECT_EQ(doc->GetText(), "the document");

    ASSERT_TRUE(tabs->SelectItem(1));
    EXPECT_TRUE(doc->GetWidget()->isVisible());
    EXPECT_EQ(doc->GetText(), "the document");
}

// A control whose widget was made before it had a parent is put under its container once the container
// has a widget, instead of staying a window of its own that never shows.
TEST_F(LazyPagesTest, WidgetMadeBeforeItsContainerHadOneJoinsIt) {
    auto* loose = new CControlUI();
    QWidget* made = loose->GetWidget();
    auto* box = new CVerticalLayoutUI();
    ASSERT_TRUE(box->Add(loose));
    EXPECT_FALSE(box->HasWidget());
    EXPECT_EQ(made->parentWidget(), nullptr);

    auto* first = dynamic_cast<CContainerUI*>(control("First"));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->Add(box));
    ASSERT_TRUE(box->HasWidget());
    EXPECT_EQ(loose->GetWidget(), made);
    EXPECT_EQ(made->parentWidget(), box->GetWidget());
    EXPECT_TRUE(made->isVisible());
}

}  // namespace
