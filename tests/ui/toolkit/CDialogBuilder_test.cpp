/*
 * Builds control trees from small XML layouts and checks which elements become controls, which are
 * dropped and which input yields no tree. The fixture installs the layouts by name, so a test only
 * names a file or passes its text in. Window attributes and fonts end up in the paint manager,
 * while the controls hang under the returned root. The first test also passes a callback that
 * supplies a control class and a replacement text; the others pass nullptr for it.
 */
#include "ui/toolkit/CDialogBuilder.h"

#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui_fixture.h"

#include <memory>

namespace {

using namespace ui_testing;

// Reports a class name that differs from its base, so a test can tell that the control came from
// the callback.
class Custom : public CLabelUI {
public:
    std::string_view GetClass() const override { return "GameTileUI"; }
};

class Callback : public IDialogBuilderCallback, public IQueryControlText {
public:
    CControlUI* CreateControl(std::string_view className) override {
        return className == "GameTile" ? new Custom() : nullptr;
    }
    // Gives an empty answer for every text but "%version"; the Keep label checks that a text
    // without a replacement stays as the layout wrote it.
    std::string QueryControlText(std::string_view text, std::string_view) override {
        return text == "%version" ? "2.0.1" : std::string();
    }
};

class BuilderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({
            {"Main.xml", R"(<Window size="640,480" caption="0,0,0,40" roundcorner="8">
                <Font id="12" size="18" bold="true"/>
                <VerticalLayout name="Root">
                  <Include source="Page.xml"/>
                  <Unknown name="Lost"><Label name="LostChild"/></Unknown>
                  <GameTile name="Tile"/>
                  <Label name="ClientVer" text="%version"/>
                  <Label name="Keep" text="keep"/>
                </VerticalLayout>
              </Window>)"},
            {"Page.xml",
             R"(<HorizontalLayout name="Page" virtualwnd="CenterFrame"><Button name="Icon"/></HorizontalLayout>)"},
            {"Broken.xml", R"(<VerticalLayout><Label name="A"></VerticalLayout>)"},
            {"Loop.xml", R"(<VerticalLayout><Include source="Loop.xml"/></VerticalLayout>)"},
        });
    }
    // A fixture member, so it outlives the trees, which are locals of the test bodies.
    CPaintManagerUI manager;
    Callback callback;
};

TEST_F(BuilderTest, BuildsWindowAttributesIncludesAndCustomControls) {
    // Installed as "Main.xml" and asked for as "main.xml", so the lookup has to ignore case.
    std::unique_ptr<CControlUI> root(CDialogBuilder().Create("main.xml", &callback, &manager));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(manager.GetInitSize(), QSize(640, 480));
    EXPECT_EQ(manager.GetCaptionRect().bottom, 40);
    EXPECT_EQ(manager.GetRoundCorner(), 8);
    EXPECT_EQ(manager.GetFont(12).pixelSize(), 18);
    EXPECT_TRUE(manager.GetFont(12).bold());

    ASSERT_NE(root->FindControl("Icon"), nullptr);
    EXPECT_EQ(root->FindControl("Icon")->GetVirtualWnd(), "CenterFrame");
    EXPECT_EQ(root->FindControl("Lost"), nullptr);
    // Label is a known class, but it goes with the unknown element around it.
    EXPECT_EQ(root->FindControl("LostChild"), nullptr);
    ASSERT_NE(root->FindControl("Tile"), nullptr);
    EXPECT_EQ(root->FindControl("Tile")->GetClass(), "GameTileUI");
    EXPECT_EQ(root->FindControl("ClientVer")->GetText(), "2.0.1");
    EXPECT_EQ(root->FindControl("Keep")->GetText(), "keep");
    EXPECT_EQ(root->FindControl("Icon")->GetManager(), &manager);
}

TEST_F(BuilderTest, RowIsAddedToTheParentItIsBuiltFor) {
    CVerticalLayoutUI list;
    // Held by a plain pointer, unlike the roots elsewhere, because the list has the row as its
    // child.
    CControlUI* row = CDialogBuilder().Create("Page.xml", nullptr, &manager, &list);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_EQ(row->GetParent(), &list);
}

TEST_F(BuilderTest, BadLayoutsBuildNothing) {
    EXPECT_EQ(CDialogBuilder().Create("Broken.xml", nullptr, &manager), nullptr);
    EXPECT_EQ(CDialogBuilder().Create("Missing.xml", nullptr, &manager), nullptr);
    EXPECT_EQ(CDialogBuilder().CreateFromText("", nullptr, &manager), nullptr);
    // An include that includes itself stops at a fixed depth.
    std::unique_ptr<CControlUI> loop(CDialogBuilder().Create("Loop.xml", nullptr, &manager));
    EXPECT_NE(loop, nullptr);
}

TEST_F(BuilderTest, UnbalancedAndDeepNestingFailsOrStopsWithoutACrash) {
    // nested(2, true) gives two opening and two closing tags; with closed false the second loop
    // never runs, and only the opening tags remain.
    const auto nested = [](std::size_t depth, bool closed) {
        std::string xml;
        for (std::size_t i = 0; i < depth; ++i) {
            xml += "<VerticalLayout>";
        }
        for (std::size_t i = 0; closed && i < depth; ++i) {
            xml += "</VerticalLayout>";
        }
        return xml;
    };
    const struct {
        const char* what;
        std::string xml;
        bool built;
    } cases[] = {
        {"unclosed root", "<VerticalLayout><Label/>", false},
        {"closed twice", "<VerticalLayout></VerticalLayout></VerticalLayout>", false},
        {"crossed tags", "<VerticalLayout><HorizontalLayout></VerticalLayout></HorizontalLayout>", false},
        {"a million levels, unclosed", nested(1000000, false), false},
        // Levels past the builder's depth are left out, the rest is built.
        {"a hundred thousand levels, closed", nested(100000, true), true},
    };
    for (const auto& c : cases) {
        // Each tree is deleted at the end of its round, so the deep one has to survive its
        // destruction too.
        std::unique_ptr<CControlUI> root(CDialogBuilder().CreateFromText(c.xml, nullptr, &manager));
        EXPECT_EQ(root != nullptr, c.built) << c.what;
    }
}

}  // namespace
