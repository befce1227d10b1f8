#include "ui/toolkit/keyboard_focus.h"

#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui_fixture.h"

#include <QImage>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ui_testing;
using testing_support::findControl;
using testing_support::findControlAs;
using testing_support::focusedControl;
using testing_support::pressKeyAtFocus;

// A dialog-like layout: a title bar, a field, a row with a tick box and buttons hidden, disabled, shown
// late and meant for the mouse alone, a tab page, and the two buttons at the bottom.
constexpr const char* kForm = R"(<Window size="400,300">
  <VerticalLayout bkcolor="#FF202126">
    <HorizontalLayout height="40">
      <Label text="标题"/>
      <Button name="closebtn" width="32" cancel="true"/>
    </HorizontalLayout>
    <Edit name="Field" height="30"/>
    <HorizontalLayout height="30">
      <Option name="Tick" width="80" text="勾选"/>
      <Button name="Late" width="40" visible="false"/>
      <Button name="Off" width="40" enabled="false"/>
      <Button name="Other" width="60" text="其他" bkcolor="#FF2A2B31" borderround="6"/>
      <Button name="MouseOnly" width="40" tabstop="false"/>
    </HorizontalLayout>
    <TabLayout name="Pages" height="40">
      <Button name="OnPage" width="60"/>
      <Button name="OffPage" width="60"/>
    </TabLayout>
    <HorizontalLayout height="40">
      <Control/>
      <Button name="Cancel" width="80" text="取消"/>
      <Button name="Ok" width="80" text="确定" default="true" bkcolor="#FF3D7BF7" borderround="8"/>
    </HorizontalLayout>
  </VerticalLayout>
</Window>)";

constexpr const char* kGrid = R"(<Window size="460,300">
  <VerticalLayout>
    <Button name="Before" height="30"/>
    <List name="Grid" itemsize="100,120" childpadding="10"/>
    <Button name="After" height="30"/>
  </VerticalLayout>
</Window>)";

class KeyboardTest : public UiTest {
protected:
    void open(const char* layout) {
        installFiles({{"Form.xml", layout}});
        window = std::make_unique<LayoutWindow>("Form.xml");
        ASSERT_NE(window->Create(0, "form", WS_POPUP | WS_VISIBLE, 0), 0u);
        window->GetWidget()->activateWindow();
        ASSERT_TRUE(testing_support::waitUntil([&] { return window->GetWidget()->isActiveWindow(); }));
    }
    std::string focusName() {
        CControlUI* focused = focusedControl(window.get());
        return focused != nullptr ? focused->GetName() : std::string("(none)");
    }
    // The names the focus visits over `presses` presses of Tab (Shift+Tab backwards).
    std::vector<std::string> walk(int presses, bool backwards = false) {
        std::vector<std::string> visited;
        for (int i = 0; i < presses; ++i) {
            pressKeyAtFocus(window.get(), Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
            visited.push_back(focusName());
        }
        return visited;
    }
    std::vector<std::string> clicks() const {
        std::vector<std::string> names;
        for (const Noted& note : window->notes) {
            if (note.type == "click") {
                names.push_back(note.sender);
            }
        }
        return names;
    }
    QWidget* widgetOf(const char* name) { return findControl(window.get(), name)->GetWidget(); }

    std::unique_ptr<LayoutWindow> window;
};

TEST_F(KeyboardTest, TabVisitsTheShownEnabledControlsInLayoutOrderAroundTheEnds) {
    open(kForm);
    using Names = std::vector<std::string>;
    EXPECT_EQ(walk(8), (Names{"closebtn", "Field", "Tick", "Other", "OnPage", "Cancel", "Ok", "closebtn"}));
    EXPECT_EQ(walk(3, true), (Names{"Ok", "Cancel", "OnPage"}));

    // A control shown after the window was made, and another page of a tab layout, take their place in
    // the layout's order, not the end of the order their widgets were made in.
    findControl(window.get(), "Late")->SetVisible(true);
    findControlAs<CTabLayoutUI>(window.get(), "Pages")->SelectItem(1);
    findControl(window.get(), "Off")->SetEnabled(true);
    FocusFromKeyboard(widgetOf("Field"));
    EXPECT_EQ(walk(5), (Names{"Tick", "Late", "Off", "Other", "OffPage"}));
}

// A button the layout takes out of the Tab order is passed by, whether or not its widget was made
// before, and clicks as any other.
TEST_F(KeyboardTest, ButtonThatIsNoTabStopIsPassedByAndStillClicks) {
    open(kForm);
    using Names = std::vector<std::string>;
    auto* mouseOnly = findControlAs<CButtonUI>(window.get(), "MouseOnly");
    ASSERT_NE(mouseOnly, nullptr);
    FocusFromKeyboard(widgetOf("Tick"));
    EXPECT_EQ(walk(2), (Names{"Other", "OnPage"}));
    ASSERT_TRUE(testing_support::click(mouseOnly));
    EXPECT_EQ(clicks(), Names{"MouseOnly"});
    EXPECT_EQ(focusName(), "OnPage") << "a click takes no focus either";

    mouseOnly->SetTabStop(true);
    FocusFromKeyboard(widgetOf("Tick"));
    EXPECT_EQ(walk(2), (Names{"Other", "MouseOnly"}));
}

TEST_F(KeyboardTest, EnterPressesTheFocusedButtonOrTheDefaultAndEscapeTheCancel) {
    enum class Focus { Keyboard, Program, None };
    const struct {
        const char* focused;
        Focus how;
        Qt::Key key;
        const char* clicked;  // nullptr: nothing
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    } cases[] = {
        {"Field", Focus::Keyboard, Qt::Key_Return, "Ok"},
        {"Other", Focus::Keyboard, Qt::Key_Return, "Other"},
        {"Other", Focus::Keyboard, Qt::Key_Enter, "Other"},
        // The keypad's Enter comes with the keypad's modifier and is the same key.
        {"Cancel", Focus::Keyboard, Qt::Key_Enter, "Cancel", Qt::KeypadModifier},
        {"Field", Focus::Keyboard, Qt::Key_Enter, "Ok", Qt::KeypadModifier},
        // With Ctrl or Alt it is another key, for no button.
        {"Cancel", Focus::Keyboard, Qt::Key_Return, nullptr, Qt::ControlModifier},
        {"Field", Focus::Keyboard, Qt::Key_Return, nullptr, Qt::AltModifier},
        {"Field", Focus::Keyboard, Qt::Key_Escape, nullptr, Qt::ControlModifier},
        {"Cancel", Focus::Keyboard, Qt::Key_Return, "Cancel"},
        // Without the ring the user cannot see which button has the focus: Enter is the default's.
        {"Other", Focus::Program, Qt::Key_Return, "Ok"},
        // Space ticks a tick box; Enter stays the default button's and leaves the box as it was.
        {"Tick", Focus::Keyboard, Qt::Key_Return, "Ok"},
        {"Tick", Focus::Keyboard, Qt::Key_Space, "Tick"},
        {"Other", Focus::Keyboard, Qt::Key_Space, "Other"},
        {"Field", Focus::Keyboard, Qt::Key_Escape, "closebtn"},
        {"Other", Focus::Keyboard, Qt::Key_Escape, "closebtn"},
        {nullptr, Focus::None, Qt::Key_Return, "Ok"},
        {nullptr, Focus::None, Qt::Key_Escape, "closebtn"},
    };
    open(kForm);
    for (const auto& c : cases) {
        window->notes.clear();
        auto* tick = findControlAs<COptionUI>(window.get(), "Tick");
        tick->Selected(false);
        if (c.how == Focus::Keyboard) {
            FocusFromKeyboard(widgetOf(c.focused));
        } else if (c.how == Focus::Program) {
            widgetOf(c.focused)->setFocus(Qt::OtherFocusReason);
        } else if (QWidget* focus = window->GetWidget()->focusWidget()) {
            focus->clearFocus();
        }
        pressKeyAtFocus(window.get(), c.key, c.modifiers);
        const std::vector<std::string> expected =
            c.clicked != nullptr ? std::vector<std::string>{c.clicked} : std::vector<std::string>{};
        EXPECT_EQ(clicks(), expected) << (c.focused ? c.focused : "no focus") << " key " << c.key
                                      << " modifiers " << c.modifiers.toInt();
        EXPECT_EQ(tick->IsSelected(), c.clicked != nullptr && std::string(c.clicked) == "Tick") << c.key;
    }
}

TEST_F(KeyboardTest, EnterAndEscapeDoNothingWhenTheirButtonIsHiddenOrDisabled) {
    open(kForm);
    findControl(window.get(), "Ok")->SetEnabled(false);
    findControl(window.get(), "closebtn")->SetVisible(false);
    FocusFromKeyboard(widgetOf("Field"));
    pressKeyAtFocus(window.get(), Qt::Key_Return);
    pressKeyAtFocus(window.get(), Qt::Key_Escape);
    EXPECT_TRUE(clicks().empty());
}

// A button turned off or hidden under the focus: the focus rests on the window, not on a control the
// user did not choose (where Enter would then press something else).
TEST_F(KeyboardTest, TheFocusRestsOnTheWindowWhenItsControlIsTurnedOffOrHidden) {
    const struct {
        Qt::FocusReason reason;
        bool hide;
    } cases[] = {
        {Qt::TabFocusReason, false},
        {Qt::MouseFocusReason, false},
        {Qt::TabFocusReason, true},
    };
    for (const auto& c : cases) {
        open(kForm);
        QWidget* other = widgetOf("Other");
        other->setFocus(c.reason);
        ASSERT_TRUE(other->hasFocus());
        if (c.hide) {
            findControl(window.get(), "Other")->SetVisible(false);
        } else {
            findControl(window.get(), "Other")->SetEnabled(false);
        }
        EXPECT_EQ(focusedControl(window.get()), nullptr) << "reason " << c.reason << " hide " << c.hide;
        window->notes.clear();
        pressKeyAtFocus(window.get(), Qt::Key_Space);
        EXPECT_TRUE(clicks().empty()) << "reason " << c.reason << " hide " << c.hide;
    }
}

TEST_F(KeyboardTest, FocusRingShowsForKeyboardFocusOnly) {
    open(kForm);
    const struct {
        const char* name;
        Qt::FocusReason reason;
        bool ring;
    } cases[] = {
        {"Other", Qt::TabFocusReason, true},    {"Other", Qt::BacktabFocusReason, true},
        {"Other", Qt::MouseFocusReason, false}, {"Other", Qt::OtherFocusReason, false},
        {"Field", Qt::TabFocusReason, true},    {"Field", Qt::MouseFocusReason, false},
        {"Ok", Qt::TabFocusReason, true},       {"Ok", Qt::MouseFocusReason, false},
    };
    for (const auto& c : cases) {
        QWidget* widget = widgetOf(c.name);
        widget->clearFocus();
        widget->setFocus(c.reason);
        EXPECT_EQ(ShowsFocusRing(widget), c.ring) << c.name << " reason " << c.reason;
        // The ring in the middle of the left edge: the accent, or on the accent-filled button a light
        // line two pixels further in.
        const QImage image = widget->grab().toImage();
        const bool onAccent = std::string(c.name) == "Ok";
        const QColor edge = image.pixelColor(onAccent ? 3 : 1, image.height() / 2);
        const QColor ring = QColor::fromRgba(onAccent ? kFocusRingOnAccentColor : kFocusRingColor);
        const bool ringColoured = std::abs(edge.red() - ring.red()) < 40 &&
                                  std::abs(edge.green() - ring.green()) < 40 &&
                                  std::abs(edge.blue() - ring.blue()) < 40;
        EXPECT_EQ(ringColoured, c.ring)
            << c.name << " reason " << c.reason << " pixel " << edge.name().toStdString();
    }
    // Leaving the window and coming back keeps the ring where it was.
    widgetOf("Other")->setFocus(Qt::TabFocusReason);
    widgetOf("Other")->clearFocus();
    widgetOf("Other")->setFocus(Qt::ActiveWindowFocusReason);
    EXPECT_TRUE(ShowsFocusRing(widgetOf("Other")));
    // Once it has gone elsewhere the old place draws no ring.
    widgetOf("Cancel")->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(ShowsFocusRing(widgetOf("Other")));
}

class GridKeyboardTest : public KeyboardTest {
protected:
    // Tiles leaving the view are handed to the entries coming in, as the catalogue's are.
    void fill(int count) {
        open(kGrid);
        grid = findControlAs<CListUI>(window.get(), "Grid");
        ASSERT_NE(grid, nullptr);
        CListUI::TileSource source;
        source.make = [this] {
            return CDialogBuilder().CreateFromText(
                R"(<VerticalLayout><Button name="Tile" height="100"/><Label name="Name"/></VerticalLayout>)",
                nullptr, &window->GetManager());
        };
        source.show = [](CControlUI& tile, int index) {
            tile.FindControl("Tile")->SetTag(static_cast<std::uintptr_t>(index));
        };
        grid->SetTileSource(count, std::move(source));
        testing_support::processEvents();
        ASSERT_NE(grid->GetTile(0), nullptr);
    }
    void focusTile(int index) {
        grid->EnsureVisible(index);
        ASSERT_NE(grid->GetTile(index), nullptr) << index;
        FocusFromKeyboard(grid->GetTile(index)->FindControl("Tile")->GetWidget());
    }
    // The entry of the focused tile; -1 when the focus is not on a tile.
    int focusedEntry() {
        CControlUI* focused = focusedControl(window.get());
        return focused != nullptr && focused->GetName() == "Tile" ? static_cast<int>(focused->GetTag()) : -1;
    }

    CListUI* grid = nullptr;
};

// 460 px hold four columns of 100 px tiles 10 px apart; ten tiles make rows of 4, 4 and 2.
TEST_F(GridKeyboardTest, ArrowsMoveAlongTheEntriesAndByRowsAndStopAtTheEdges) {
    fill(10);
    const struct {
        int from;
        Qt::Key key;
        int to;
    } cases[] = {
        {0, Qt::Key_Right, 1}, {0, Qt::Key_Left, 0}, {3, Qt::Key_Right, 4}, {4, Qt::Key_Left, 3},
        {1, Qt::Key_Down, 5},  {5, Qt::Key_Up, 1},   {1, Qt::Key_Up, 1},    {9, Qt::Key_Right, 9},
        {9, Qt::Key_Down, 9},  {5, Qt::Key_Down, 9}, {7, Qt::Key_Down, 9},  {9, Qt::Key_Up, 5},
        {8, Qt::Key_Down, 8},
    };
    for (const auto& c : cases) {
        focusTile(c.from);
        pressKeyAtFocus(window.get(), c.key);
        EXPECT_EQ(focusedEntry(), c.to) << "from " << c.from << " key " << c.key;
        EXPECT_TRUE(ShowsFocusRing(window->GetWidget()->focusWidget())) << c.from;
    }
}

TEST_F(GridKeyboardTest, DownScrollsTheFocusedTileIntoViewAndEnterClicksIt) {
    fill(200);
    focusTile(0);
    for (int row = 1; row < 50; ++row) {
        pressKeyAtFocus(window.get(), Qt::Key_Down);
        ASSERT_EQ(focusedEntry(), row * 4) << "the tile out of reach was made and focused";
    }
    EXPECT_GT(grid->GetScrollPos(), 0);
    QWidget* focused = window->GetWidget()->focusWidget();
    const QRect inList(focused->mapTo(grid->GetWidget(), QPoint(0, 0)), focused->size());
    EXPECT_TRUE(grid->GetWidget()->rect().contains(inList)) << "the focused tile is in view";
    window->notes.clear();
    pressKeyAtFocus(window.get(), Qt::Key_Return);
    ASSERT_EQ(clicks(), std::vector<std::string>{"Tile"});
}

TEST_F(GridKeyboardTest, TabStopsOnceInTheGridAtTheTileLastFocused) {
    fill(10);
    using Names = std::vector<std::string>;
    FocusFromKeyboard(widgetOf("Before"));
    EXPECT_EQ(walk(2), (Names{"Tile", "After"}));
    EXPECT_EQ(walk(1, true), (Names{"Tile"}));
    EXPECT_EQ(focusedEntry(), 0) << "the first tile in view";
    pressKeyAtFocus(window.get(), Qt::Key_Right);
    pressKeyAtFocus(window.get(), Qt::Key_Down);
    EXPECT_EQ(focusedEntry(), 5);
    EXPECT_EQ(walk(1), (Names{"After"}));
    EXPECT_EQ(walk(1, true), (Names{"Tile"}));
    EXPECT_EQ(focusedEntry(), 5) << "back where the arrows left it";
}

// The focused tile scrolled far out of reach (the mouse wheel) is handed to another game: the focus does
// not go with it, so Enter cannot open a game the user never chose.
TEST_F(GridKeyboardTest, AFocusedTileHandedToAnotherEntryLeavesTheFocusBehind) {
    fill(400);
    focusTile(0);
    grid->SetScrollPos(60 * 110);
    testing_support::processEvents();
    ASSERT_EQ(grid->GetTile(0), nullptr) << "the first entry is out of reach";
    EXPECT_EQ(focusedEntry(), -1);
    window->notes.clear();
    pressKeyAtFocus(window.get(), Qt::Key_Space);
    EXPECT_TRUE(clicks().empty());
}

}  // namespace
