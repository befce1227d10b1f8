/*
 * Checks what a layout file gives its window: its size, the caption area that drags it, and the
 * result of building the layout ahead of the window. The caption tests ask for hit codes at chosen
 * client points and then drag with simulated mouse events. The prepared-layout test builds the
 * controls first, hands them over before Create, and compares pointers to see whether the window
 * took those very controls or loaded its own file.
 */
#include "ui/toolkit/WindowImplBase.h"

#include "ui_fixture.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace {

using namespace ui_testing;

// A 300 x 200 dialog whose caption is the top 40 pixels less 10 at the left and 50 at the right.
constexpr const char* kDialog = R"(<Window size="300,200" caption="10,0,50,40">
  <VerticalLayout>
    <HorizontalLayout height="40">
      <Label name="Title" text="title" width="150"/>
      <Option name="Tick" width="40"/>
      <Control name="Plain" width="40"/>
      <Button name="closebtn" width="70"/>
    </HorizontalLayout>
    <Label name="Output"/>
  </VerticalLayout>
</Window>)";

class CaptionTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Dialog.xml", kDialog}});
        window = std::make_unique<LayoutWindow>("Dialog.xml");
        ASSERT_NE(window->Create(0, "msgframe", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW), 0u);
        // Moved off the origin so that client and screen coordinates differ and a mix-up between
        // them would show in the hit tests.
        window->GetWidget()->move(50, 60);
    }
    // WM_NCHITTEST carries a screen point packed into lParam, so the client point is converted
    // before it is sent.
    LRESULT hit(int x, int y) {
        const QPoint screen = window->ClientToScreen(QPoint(x, y));
        return window->SendMessage(WM_NCHITTEST, 0, MakePointParam(screen.x(), screen.y()));
    }

    std::unique_ptr<LayoutWindow> window;
};

TEST_F(CaptionTest, LayoutSizeIsTheWindowSize) {
    EXPECT_EQ(window->GetWidget()->size(), QSize(300, 200));
}

TEST_F(CaptionTest, CaptionDragsExceptOverButtonsAndOptions) {
    struct Case {
        int x;
        int y;
        LRESULT expected;
        const char* what;
    };
    // With a width of 300 the caption covers x 10 to 249 and y 0 to 39. The row places Title at 0
    // to 149, Tick at 150 to 189, Plain at 190 to 229 and closebtn from 230, so x 170 hits the
    // option, 210 the plain control, and 240 and 249 the button.
    const Case cases[] = {
        {20, 20, HTCAPTION, "label in the caption"},    {10, 0, HTCAPTION, "the caption's first pixel"},
        {9, 20, HTCLIENT, "left of the caption"},       {170, 20, HTCLIENT, "option"},
        {210, 20, HTCAPTION, "plain control"},          {240, 20, HTCLIENT, "button"},
        {249, 20, HTCLIENT, "inside the right margin"}, {20, 39, HTCAPTION, "last caption row"},
        {20, 40, HTCLIENT, "below the caption"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(hit(c.x, c.y), c.expected) << c.what;
    }
}

TEST_F(CaptionTest, DraggingTheCaptionMovesTheWindow) {
    QWidget* title = window->GetPaintManager()->FindControl("Title")->GetWidget();
    const QPoint before = window->GetWidget()->pos();
    // The label starts at the window's left edge, so x 20 is inside the caption. Dragging from
    // (20, 20) to (60, 45) must shift the window by (40, 25).
    QTest::mousePress(title, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
    QTest::mouseMove(title, QPoint(60, 45));
    QTest::mouseRelease(title, Qt::LeftButton, Qt::NoModifier, QPoint(60, 45));
    EXPECT_EQ(window->GetWidget()->pos(), before + QPoint(40, 25));

    QWidget* close = window->GetPaintManager()->FindControl("closebtn")->GetWidget();
    // This point is (235, 5) in the window, within the caption's rectangle, but a button lies
    // there, so the window must stay where the first drag left it.
    QTest::mousePress(close, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseMove(close, QPoint(60, 60));
    QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    EXPECT_EQ(window->GetWidget()->pos(), before + QPoint(40, 25));
}

// A layout that cannot be found does not stop the window from being created. There is no root
// control and no caption, so the hit test answers HTCLIENT.
TEST_F(CaptionTest, MissingLayoutLeavesAnEmptyWindow) {
    LayoutWindow empty("Missing.xml");
    ASSERT_NE(empty.Create(0, "empty", WS_POPUP | WS_VISIBLE, 0), 0u);
    EXPECT_EQ(empty.GetPaintManager()->GetRoot(), nullptr);
    EXPECT_EQ(empty.SendMessage(WM_NCHITTEST, 0, 0), HTCLIENT);
}

// A layout built before its window: the window takes those very controls and the file's settings, and
// its widgets show in it; a layout prepared for another file is not used.
class PreparedLayoutTest : public UiTest {};

TEST_F(PreparedLayoutTest, WindowTakesTheLayoutBuiltAheadOfIt) {
    constexpr const char* kRound = R"(<Window size="240,120" roundcorner="6" caption="0,0,0,30" title="预先">
  <Font id="3" name="Sans" size="19" bold="true"/>
  <VerticalLayout><Label name="Title" text="ahead" font="3" height="30"/><Control name="Rest"/></VerticalLayout>
</Window>)";
    installFiles({{"Round.xml", kRound}, {"Dialog.xml", kDialog}});

    std::unique_ptr<PreparedLayout> prepared = PrepareLayout("Round.xml");
    ASSERT_NE(prepared, nullptr);
    // Kept as a plain pointer so that it can be compared after ownership of the layout has moved
    // to the window.
    CControlUI* title = prepared->root->FindControl("Title");
    ASSERT_NE(title, nullptr);
    // The controls already have widgets although no window exists yet; the later checks show that
    // these end up inside the window.
    ASSERT_TRUE(title->HasWidget());

    LayoutWindow window("Round.xml");
    // Has to come before Create, which is where the window takes up its layout.
    window.UsePreparedLayout(std::move(prepared));
    ASSERT_NE(window.Create(0, "round", WS_POPUP | WS_VISIBLE, 0), 0u);
    // The same pointer proves that the prepared controls were adopted and not built a second time
    // from the file.
    EXPECT_EQ(window.GetManager().FindControl("Title"), title);
    EXPECT_EQ(window.GetWidget()->size(), QSize(240, 120));
    EXPECT_EQ(window.GetManager().GetRoundCorner(), 6);
    EXPECT_EQ(window.GetManager().GetFont(3).pixelSize(), 19);
    EXPECT_EQ(window.GetWidget()->windowTitle().toStdString(), "预先");
    // A caption of "0,0,0,30" spans the full width and the top 30 rows, so (100, 10) lies in it.
    EXPECT_TRUE(window.GetManager().IsCaptionPoint(QPoint(100, 10)));
    EXPECT_TRUE(title->GetWidget()->isVisible());
    EXPECT_EQ(title->GetWidget()->window(), window.GetWidget());
    EXPECT_EQ(title->GetWidget()->size(), QSize(240, 30));
    EXPECT_EQ(title->GetManager(), &window.GetManager());

    std::unique_ptr<PreparedLayout> other = PrepareLayout("Round.xml");
    ASSERT_NE(other, nullptr);
    // Serves only for comparing addresses; it is not dereferenced after the layout is handed over.
    CControlUI* unused = other->root.get();
    LayoutWindow plain("Dialog.xml");
    plain.UsePreparedLayout(std::move(other));
    ASSERT_NE(plain.Create(0, "plain", WS_POPUP | WS_VISIBLE, 0), 0u);
    EXPECT_NE(plain.GetManager().GetRoot(), unused);
    // Output exists in Dialog.xml and not in Round.xml, so finding it shows that the window loaded
    // its own file.
    EXPECT_NE(plain.GetManager().FindControl("Output"), nullptr);
    EXPECT_EQ(plain.GetWidget()->size(), QSize(300, 200));
    // Without a title in the file, the name passed to Create remains as the window's title.
    EXPECT_EQ(plain.GetWidget()->windowTitle().toStdString(), "plain") << "a layout without a title";
}

}  // namespace
