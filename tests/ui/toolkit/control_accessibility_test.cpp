#include "ui/toolkit/control_accessibility.h"

#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/CProgressUI.h"
#include "ui_fixture.h"

#include <QAccessible>
#include <QAccessibleInterface>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace ui_testing;
using testing_support::findControl;
using testing_support::findControlAs;

// The controls differ in where a name can come from: text, tooltip, accessiblename or prompttext,
// alone or together. The three options differ too: one has no group, one has a group, and one has
// a group and is bound to a tab layout, which gives three different roles.
constexpr const char* kControls = R"(<Window size="640,400">
  <VerticalLayout name="Body">
    <HorizontalLayout height="40">
      <Button name="Confirm" text="确定" width="60"/>
      <Button name="Close" tooltip="关闭" width="32" normalimage="file='Close.png'"/>
      <Button name="Minimise" accessiblename="最小化" width="32"/>
      <Button name="Service" text="客服" tooltip="联系客服" width="60"/>
      <Button name="VipOffer" showhtml="true" text="{b}永久{/b}会员{n}特惠" width="80"/>
      <Control name="Logo" tooltip="Tavrinel2" width="32"/>
      <Control name="Spacer" width="10"/>
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Option name="AutoRun" text="开机自动启动" width="120"/>
      <Option name="Alipay" group="pay" text="支付宝" width="80" selected="true"/>
      <Option name="NavGames" group="nav" text="游戏中心" width="80" bindtablayoutname="Pages" bindtabindex="0"/>
      <Edit name="Search" prompttext="搜索游戏" width="120"/>
      <Edit name="SpeedLimit" accessiblename="下载限速" prompttext="0" text="0" width="60"/>
    </HorizontalLayout>
    <HorizontalLayout height="40">
      <Label name="Title" text="  暂无 下载任务 "/>
      <Progress name="Progress" value="45" width="100"/>
      <TabLayout name="Pages"><Control/></TabLayout>
    </HorizontalLayout>
    <List name="Rows" childpadding="4"/>
  </VerticalLayout>
</Window>)";

// A row as the lists have them: texts to read, a button and a tick box of its own, a text not shown.
constexpr const char* kRow = R"(<HorizontalLayout height="40">
  <Option name="Tick" width="20"/>
  <Label name="File" text="game.zip"/>
  <Label name="Empty"/>
  <VerticalLayout><Label name="State" text="已暂停"/><Label name="Hidden" text="不可见" visible="false"/></VerticalLayout>
  <Button name="Handle" text="支付" width="40"/>
  <Edit name="Note" text="备注" width="40"/>
</HorizontalLayout>)";

// Passes a missing control on as a null interface, so a test can assert on the result. Qt keeps
// the returned interface with its widget; callers must not delete it.
QAccessibleInterface* accessibleOf(CControlUI* control) {
    return control != nullptr ? QAccessible::queryAccessibleInterface(control->GetWidget()) : nullptr;
}

class AccessibilityTest : public UiTest {
protected:
    // The layouts are installed first because the window loads Controls.xml by name. A failed
    // assertion here makes the test framework skip the test body, so tests can use the window and
    // the list unchecked.
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Controls.xml", kControls}, {"Row.xml", kRow}});
        window = std::make_unique<LayoutWindow>("Controls.xml");
        ASSERT_NE(window->Create(0, "controls", WS_POPUP | WS_VISIBLE, 0), 0u);
        rows = findControlAs<CListUI>(window.get(), "Rows");
        ASSERT_NE(rows, nullptr);
    }
    // Each call builds a separate tree from Row.xml, so two calls give two independent rows at
    // indexes 0 and 1 of a list that starts empty.
    CControlUI* addRow() {
        CControlUI* row = CDialogBuilder().Create("Row.xml", nullptr, &window->GetManager());
        EXPECT_TRUE(rows->Add(row));
        return row;
    }
    QAccessibleInterface* accessible(const char* name) {
        return accessibleOf(findControl(window.get(), name));
    }

    std::unique_ptr<LayoutWindow> window;
    // Points into the window's control tree, so it is valid only while the window lives.
    CListUI* rows = nullptr;
};

// An empty name or description is an expectation too: the control must report no text there.
struct KindCase {
    const char* control;
    QAccessible::Role role;
    const char* name;
    const char* description;
};

// What a reader says for each kind of control: a picture-only button says its tooltip or the name the
// layout gives it, a text says itself without markup or stray spaces, a field says its label.
TEST_F(AccessibilityTest, EveryKindOfControlHasItsRoleAndName) {
    // A tooltip becomes the description only when something else supplies the name: "Service" has
    // both, while "Close" has used its tooltip up as the name. The prompt of a field is its
    // description even when it is also the name, as for "Search". A plain control is a graphic if
    // it has a tooltip and a client area if it has none. In "VipOffer" the {b} tags vanish and {n}
    // turns into one space.
    const KindCase cases[] = {
        {"Confirm", QAccessible::Button, "确定", ""},
        {"Close", QAccessible::Button, "关闭", ""},
        {"Minimise", QAccessible::Button, "最小化", ""},
        {"Service", QAccessible::Button, "客服", "联系客服"},
        {"VipOffer", QAccessible::Button, "永久会员 特惠", ""},
        {"Logo", QAccessible::Graphic, "Tavrinel2", ""},
        {"Spacer", QAccessible::Client, "", ""},
        {"Body", QAccessible::Client, "", ""},
        {"AutoRun", QAccessible::CheckBox, "开机自动启动", ""},
        {"Alipay", QAccessible::RadioButton, "支付宝", ""},
        {"NavGames", QAccessible::PageTab, "游戏中心", ""},
        {"Search", QAccessible::EditableText, "搜索游戏", "搜索游戏"},
        {"SpeedLimit", QAccessible::EditableText, "下载限速", "0"},
        {"Title", QAccessible::StaticText, "暂无 下载任务", ""},
        {"Progress", QAccessible::ProgressBar, "", ""},
        {"Rows", QAccessible::List, "", ""},
    };
    for (const KindCase& expected : cases) {
        SCOPED_TRACE(expected.control);
        // The local variable hides the fixture's method of the same name, hence the explicit this.
        QAccessibleInterface* accessible = this->accessible(expected.control);
        ASSERT_NE(accessible, nullptr);
        if (std::string(expected.control) == "Rows") {
            // The list's rows sit in its content, which is what readers see as the list.
            accessible = QAccessible::queryAccessibleInterface(rows->GetChildHost());
            ASSERT_NE(accessible, nullptr);
        }
        EXPECT_EQ(accessible->role(), expected.role);
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), expected.name);
        EXPECT_EQ(accessible->text(QAccessible::Description).toStdString(), expected.description);
    }
}

// A check box or radio button reports its state as checkable and checked, a page tab as selectable
// and selected. Both interfaces are fetched before the change, so they must read the control's
// state at the time of the call.
TEST_F(AccessibilityTest, OptionsSayWhetherTheyAreTicked) {
    auto* autoRun = findControlAs<COptionUI>(window.get(), "AutoRun");
    auto* nav = findControlAs<COptionUI>(window.get(), "NavGames");
    ASSERT_NE(autoRun, nullptr);
    ASSERT_NE(nav, nullptr);
    QAccessibleInterface* box = accessibleOf(autoRun);
    QAccessibleInterface* tab = accessibleOf(nav);

    EXPECT_TRUE(box->state().checkable);
    EXPECT_FALSE(box->state().checked);
    EXPECT_TRUE(tab->state().selectable);
    EXPECT_FALSE(tab->state().selected);
    autoRun->Selected(true);
    nav->Selected(true);
    EXPECT_TRUE(box->state().checked);
    EXPECT_TRUE(tab->state().selected);
    // Nothing here touches this one; it is ticked by selected="true" in the layout.
    EXPECT_TRUE(accessible("Alipay")->state().checked);
}

// A reader's "press" is the user's click, with its rules.
TEST_F(AccessibilityTest, PressingThroughTheReaderClicksTheButton) {
    auto* confirm = findControlAs<CButtonUI>(window.get(), "Confirm");
    ASSERT_NE(confirm, nullptr);
    QAccessibleActionInterface* actions = accessibleOf(confirm)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    actions->doAction(QAccessibleActionInterface::pressAction());
    // The second press reaches a disabled button and must add no click, so the total stays at 1.
    confirm->SetEnabled(false);
    actions->doAction(QAccessibleActionInterface::pressAction());

    // Counted without handling posted events first: the click has to be noted by the time doAction
    // returns.
    const auto clicks = std::count_if(window->notes.begin(), window->notes.end(), [](const Noted& note) {
        return note.type == "click" && note.sender == "Confirm";
    });
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(accessibleOf(confirm)->state().disabled);
}

TEST_F(AccessibilityTest, ProgressBarGivesItsValue) {
    auto* progress = findControlAs<CProgressUI>(window.get(), "Progress");
    ASSERT_NE(progress, nullptr);
    QAccessibleInterface* accessible = accessibleOf(progress);
    QAccessibleValueInterface* value = accessible->valueInterface();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->currentValue().toInt(), 45);
    // The layout sets only the value, so 0 and 100 are the control's default range.
    EXPECT_EQ(value->minimumValue().toInt(), 0);
    EXPECT_EQ(value->maximumValue().toInt(), 100);
    EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), "45%");

    // The range is moved before the value, so that 250 lies inside it when set. The reader's text
    // is the share of the range: (250 - 100) / (300 - 100) = 75%, while currentValue stays the raw
    // 250.
    progress->SetMinValue(100);
    progress->SetMaxValue(300);
    progress->SetValue(250);
    EXPECT_EQ(value->currentValue().toInt(), 250);
    EXPECT_EQ(accessible->text(QAccessible::Value).toStdString(), "75%");
    // Buttons and texts are no values.
    EXPECT_EQ(this->accessible("Confirm")->valueInterface(), nullptr);
}

// A row says the texts it shows, in reading order; its button and field speak for themselves.
TEST_F(AccessibilityTest, ListRowSaysItsShownTextsAndState) {
    CControlUI* row = addRow();
    // A second row, to show later that selecting the first leaves its neighbour unselected.
    addRow();
    QAccessibleInterface* accessible = accessibleOf(row);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ListItem);
    // "Empty" adds no text and no separator, "State" is found inside its nested layout, and
    // "Hidden" is left out as invisible. The remaining texts are joined by a full-width comma.
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "game.zip，已暂停");

    EXPECT_FALSE(accessible->state().selected);
    EXPECT_FALSE(accessible->state().checked);
    // Two separate sources: selected comes from the list's selection, checked from the row's own
    // tick box.
    rows->SelectItem(0);
    auto* tick = dynamic_cast<COptionUI*>(row->FindControl("Tick"));
    ASSERT_NE(tick, nullptr);
    tick->Selected(true);
    EXPECT_TRUE(accessible->state().selected);
    EXPECT_TRUE(accessible->state().checkable);
    EXPECT_TRUE(accessible->state().checked);
    EXPECT_FALSE(accessibleOf(rows->GetItemAt(1))->state().selected);

    // What the row shows now, not what it showed: a reused row reads anew.
    row->FindControl("File")->SetText("other.zip");
    // With "State" hidden, its separator goes as well and only the file name is left.
    row->FindControl("State")->SetVisible(false);
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "other.zip");
    // A name set explicitly wins over the texts the row shows.
    row->SetAccessibleName("自定义");
    EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), "自定义");
}

// The three controls draw their names from different sources, text, tooltip and prompt, and a
// change to each at run time must replace what the layout gave.
TEST_F(AccessibilityTest, NamesFollowTextTooltipAndPromptChanges) {
    CControlUI* title = findControl(window.get(), "Title");
    CControlUI* close = findControl(window.get(), "Close");
    auto* search = findControlAs<CEditUI>(window.get(), "Search");
    ASSERT_NE(search, nullptr);

    title->SetText("共 3 个任务");
    close->SetToolTip("关闭窗口");
    search->SetPromptText("搜索");

    EXPECT_EQ(accessibleOf(title)->text(QAccessible::Name).toStdString(), "共 3 个任务");
    EXPECT_EQ(accessibleOf(close)->text(QAccessible::Name).toStdString(), "关闭窗口");
    EXPECT_EQ(accessibleOf(search)->text(QAccessible::Name).toStdString(), "搜索");
}

// Every window is frameless and draws its own title bar, but a reader still hears what it is: the main
// window a frame, a pop-up a dialog, a pop-up that takes no focus a menu whose buttons are its items;
// each under its title, or its name where the layout gives none.
TEST_F(AccessibilityTest, WindowsSayWhatTheyAreUnderTheirTitle) {
    installFiles(
        {{"Titled.xml", R"(<Window size="200,100" title="设置"><Button name="Item" text="退出"/></Window>)"},
         {"Untitled.xml", R"(<Window size="200,100"><Button name="Item" text="退出"/></Window>)"}});
    const struct {
        const char* layout;
        std::uint32_t style;
        std::uint32_t exStyle;
        QAccessible::Role role;
        const char* name;
        QAccessible::Role itemRole;
    } cases[] = {
        {"Titled.xml", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, QAccessible::Window, "设置",
         QAccessible::Button},
        {"Untitled.xml", WS_VISIBLE | WS_OVERLAPPEDWINDOW, WS_EX_WINDOWEDGE, QAccessible::Window, "main",
         QAccessible::Button},
        {"Titled.xml", WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW, QAccessible::Dialog, "设置",
         QAccessible::Button},
        {"Titled.xml", WS_POPUP | WS_VISIBLE, 0, QAccessible::Dialog, "设置", QAccessible::Button},
        {"Titled.xml", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST,
         QAccessible::PopupMenu, "设置", QAccessible::MenuItem},
    };
    for (const auto& c : cases) {
        LayoutWindow shown(c.layout);
        ASSERT_NE(shown.Create(0, "main", c.style, c.exStyle), 0u);
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(shown.GetWidget());
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), c.role) << c.layout << " " << c.exStyle;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), c.name) << c.layout;
        EXPECT_EQ(accessibleOf(findControl(&shown, "Item"))->role(), c.itemRole) << c.exStyle;
    }
}

// A widget whose control went away (its deletion still pending) has nothing left to say.
TEST_F(AccessibilityTest, WidgetOfAGoneControlSaysNothing) {
    CControlUI* row = addRow();
    // Widget and interface are taken while the row still exists, since the row pointer is not to
    // be used after Remove.
    QWidget* widget = row->GetWidget();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
    ASSERT_NE(accessible, nullptr);
    ASSERT_TRUE(rows->Remove(row));
    // No events are handled between the removal and these calls, so the widget awaiting deletion
    // still exists and its interface can be asked.
    EXPECT_EQ(accessible->text(QAccessible::Name), QString());
    EXPECT_EQ(accessible->role(), QAccessible::Client);
}

// Readers hear of a change only when there is one: a list refreshed every second sets the same texts
// and values again and again.
class AccessibilityEventTest : public AccessibilityTest {
protected:
    // The observer goes in last, so the events of opening the window are not recorded; clearing
    // drops what an earlier test left.
    void SetUp() override {
        AccessibilityTest::SetUp();
        seen().clear();
        SetAccessibleEventObserver(&record);
    }
    void TearDown() override {
        // Removed before the window is torn down, so closing it records nothing.
        SetAccessibleEventObserver(nullptr);
        AccessibilityTest::TearDown();
    }

    // The object is kept only to compare addresses and is never dereferenced, so an entry may
    // outlive its widget.
    struct Seen {
        QObject* object;
        QAccessible::Event type;
    };
    // The observer is a plain function without a context argument, so record has to be static and
    // needs a static place to store to.
    static std::vector<Seen>& seen() {
        static std::vector<Seen> events;
        return events;
    }
    static void record(QAccessibleEvent* event) { seen().push_back({event->object(), event->type()}); }
    // Events carry the widget rather than the control, so the match goes through GetWidget and the
    // control must still be alive.
    static int count(CControlUI* control, QAccessible::Event type) {
        return static_cast<int>(std::count_if(seen().begin(), seen().end(), [&](const Seen& event) {
            return event.object == control->GetWidget() && event.type == type;
        }));
    }
};

TEST_F(AccessibilityEventTest, ChangesAreToldOnceAndRepeatsNotAtAll) {
    // The observer is already on while the row is built, so the counts below include anything told
    // during that.
    CControlUI* row = addRow();
    CControlUI* file = row->FindControl("File");
    auto* progress = findControlAs<CProgressUI>(window.get(), "Progress");
    auto* tick = dynamic_cast<COptionUI*>(row->FindControl("Tick"));
    ASSERT_NE(progress, nullptr);
    ASSERT_NE(tick, nullptr);

    // Only the first round changes anything: "game.zip" becomes "b.zip" and 45 becomes 60. The
    // next two set equal values and must stay silent.
    for (int i = 0; i < 3; ++i) {
        file->SetText("b.zip");
        progress->SetValue(60);
    }
    tick->Selected(true);
    tick->Selected(true);

    EXPECT_EQ(count(file, QAccessible::NameChanged), 1);
    // The row is read as its texts, so its name changed with them.
    EXPECT_EQ(count(row, QAccessible::NameChanged), 1);
    EXPECT_EQ(count(progress, QAccessible::ValueChanged), 1);
    EXPECT_EQ(count(tick, QAccessible::StateChanged), 1);
    // The row reports its tick box's state as its own, so ticking the box is told once for each of
    // them.
    EXPECT_EQ(count(row, QAccessible::StateChanged), 1);
}

// A list is heard as the content inside its scroll area, under the list's name, and the area around it
// says nothing: the reader hears the name once.
TEST_F(AccessibilityEventTest, AListIsNamedOnceOnTheListItself) {
    rows->SetAccessibleName("下载列表");
    QAccessibleInterface* content = QAccessible::queryAccessibleInterface(rows->GetChildHost());
    QAccessibleInterface* area = QAccessible::queryAccessibleInterface(rows->GetWidget());
    ASSERT_NE(content, nullptr);
    ASSERT_NE(area, nullptr);
    EXPECT_EQ(content->role(), QAccessible::List);
    EXPECT_EQ(content->text(QAccessible::Name).toStdString(), "下载列表");
    EXPECT_EQ(area->text(QAccessible::Name).toStdString(), "");
    EXPECT_EQ(std::count_if(seen().begin(), seen().end(),
                            [&](const Seen& event) {
                                return event.object == rows->GetChildHost() &&
                                       event.type == QAccessible::NameChanged;
                            }),
              1);
}

// A tooltip is heard after the name; it is the name only of a control with nothing else to say.
TEST_F(AccessibilityEventTest, ANewTooltipIsToldAsTheDescriptionAndAsTheNameOnlyWhereItIsTheName) {
    CControlUI* close = findControl(window.get(), "Close");        // a picture that says its tooltip
    CControlUI* minimise = findControl(window.get(), "Minimise");  // named by the layout
    close->SetToolTip("关闭窗口");
    minimise->SetToolTip("缩到任务栏");

    EXPECT_EQ(count(close, QAccessible::NameChanged), 1);
    EXPECT_EQ(count(close, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(count(minimise, QAccessible::NameChanged), 0);
    EXPECT_EQ(count(minimise, QAccessible::DescriptionChanged), 1);
    EXPECT_EQ(accessibleOf(minimise)->text(QAccessible::Name).toStdString(), "最小化");
    EXPECT_EQ(accessibleOf(minimise)->text(QAccessible::Description).toStdString(), "缩到任务栏");
}

}  // namespace
