#include "ui/toolkit/CMenuWnd.h"

#include "ui_fixture.h"

#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace ui_testing;
using testing_support::click;
using testing_support::flushPostedEvents;
using testing_support::waitUntil;

constexpr const char* kMain = R"(<Window size="400,300"><VerticalLayout/></Window>)";
// The default button answers Enter, which shows whether a key reached the dialog or was taken by
// the menu.
constexpr const char* kDialog = R"(<Window size="200,100"><VerticalLayout>
  <Button name="Ok" text="确定" default="true" height="30"/>
</VerticalLayout></Window>)";
// The height of 0 leaves the menu to be sized by its items and insets.
constexpr const char* kMenu = R"(<Window size="160,0">
  <Menu inset="4,4,4,4" itemheight="32" itemtextcolor="#FFE8E8EA" itemhotbkcolor="#FF2A2B31">
    <MenuElement name="PauseAll" text="全部暂停"/>
    <MenuElement name="RemoveAll" text="全部删除"/>
    <MenuElement name="ToOpenDir" text="打开目录"/>
  </Menu>
</Window>)";

class MenuTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Main.xml", kMain}, {"DownMenu.xml", kMenu}, {"Dialog.xml", kDialog}});
        main = std::make_unique<LayoutWindow>("Main.xml");
        ASSERT_NE(main->Create(0, "main", WS_POPUP | WS_VISIBLE, 0), 0u);
        // Menus open over the window in front, as from a click in it.
        main->GetWidget()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return main->GetWidget()->isActiveWindow(); }));
    }
    // Opens the menu of DownMenu.xml with a handler that notes what it is given.
    CMenuWnd* openMenu(const QPoint& at = QPoint(0, 0)) {
        return CMenuWnd::CreateMenu("DownMenu.xml", at, [this](const MenuCmd& command) {
            chosen.push_back(command);
            if (testing_support::findWindow("menuwnd") != nullptr) {
                ++chosenWhileOpen;
            }
        });
    }
    // The commands the handler was given since the last look.
    std::vector<MenuCmd> commands() { return std::exchange(chosen, {}); }

    std::unique_ptr<LayoutWindow> main;
    std::vector<MenuCmd> chosen;
    int chosenWhileOpen = 0;
};

TEST_F(MenuTest, LayoutItemsGiveTheirNameToTheHandlerOnceClosed) {
    std::unique_ptr<CMenuWnd> menu(openMenu(QPoint(30, 40)));
    ASSERT_TRUE(menu->IsWindow());
    EXPECT_EQ(menu->GetWidget()->geometry(), QRect(30, 40, 160, 3 * 32 + 8));
    ASSERT_TRUE(click(menu->GetManager().FindControl("RemoveAll")));
    ASSERT_TRUE(waitUntil([&] { return !chosen.empty(); }));

    EXPECT_FALSE(menu->IsWindow());
    EXPECT_EQ(chosenWhileOpen, 0) << "a command that opens a dialog must find the menu closed";
    const auto got = commands();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].szName, "RemoveAll");
    EXPECT_EQ(got[0].szText, "全部删除");
}

TEST_F(MenuTest, ItemsAddedByCodeCarryTheirUserData) {
    std::unique_ptr<CMenuWnd> menu(openMenu());
    CMenuUI* items = menu->GetMenuUI();
    ASSERT_NE(items, nullptr);
    items->RemoveAll();
    items->AddMenuItem("PauseTask", "暂停任务", "game-1.zip");
    CMenuElementUI* remove = items->AddMenuItem("DeleteTask", "删除任务", "game-1.zip");
    menu->ResizeMenu();
    EXPECT_EQ(menu->GetWidget()->height(), 2 * 32 + 8);
    EXPECT_EQ(remove->GetFixedHeight(), 32);

    ASSERT_TRUE(click(remove));
    ASSERT_TRUE(waitUntil([&] { return !chosen.empty(); }));
    const auto got = commands();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].szName, "DeleteTask");
    EXPECT_EQ(got[0].szUserData, "game-1.zip");
}

TEST_F(MenuTest, EscapeAndLostFocusCloseWithoutACommand) {
    std::unique_ptr<CMenuWnd> first(openMenu());
    testing_support::pressKey(first.get(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !first->IsWindow(); }));

    std::unique_ptr<CMenuWnd> second(openMenu());
    second->SendMessage(WM_KILLFOCUS);
    ASSERT_TRUE(waitUntil([&] { return !second->IsWindow(); }));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(commands().empty());
}

// The menu does not take the focus from the window it opened over; the keys pressed there are the
// menu's while it is open.
TEST_F(MenuTest, KeysPressedInTheOpenerLightAndChooseItems) {
    const struct {
        std::vector<Qt::Key> keys;
        const char* chosen;  // nullptr: the menu closes without a command
        const char* what;
    } cases[] = {
        {{Qt::Key_Down, Qt::Key_Return}, "PauseAll", "the first Down lights the first item"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Enter}, "RemoveAll", "Enter of the keypad too"},
        {{Qt::Key_Up, Qt::Key_Return}, "ToOpenDir", "the first Up lights the last item"},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         "PauseAll",
         "round the end"},
        {{Qt::Key_Up, Qt::Key_Up, Qt::Key_Space}, "RemoveAll", "Space chooses as well"},
        {{Qt::Key_Tab, Qt::Key_Tab, Qt::Key_Backtab, Qt::Key_Return}, "PauseAll", "Tab and Shift+Tab"},
        {{Qt::Key_Return, Qt::Key_Escape}, nullptr, "Enter with nothing lit chooses nothing"},
        {{Qt::Key_Down, Qt::Key_Escape}, nullptr, "Escape closes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        main->GetWidget()->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return main->GetWidget()->isActiveWindow(); }));
        std::unique_ptr<CMenuWnd> menu(openMenu());
        for (const Qt::Key key : c.keys) {
            QTest::keyClick(main->GetWidget(), key);
        }
        ASSERT_TRUE(waitUntil([&] { return !menu->IsWindow(); }));
        ASSERT_TRUE(flushPostedEvents());
        const auto got = commands();
        if (c.chosen == nullptr) {
            EXPECT_TRUE(got.empty());
        } else {
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].szName, c.chosen);
        }
    }
    // Closed, the menu leaves the keys to the window again.
    std::unique_ptr<CMenuWnd> menu(openMenu());
    menu.reset();
    QTest::keyClick(main->GetWidget(), Qt::Key_Down);
    QTest::keyClick(main->GetWidget(), Qt::Key_Return);
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(commands().empty());
}

// A dialog that comes up over the opener while the menu is open (a message posted meanwhile) takes the
// front and its own keys: the menu closes without a command.
TEST_F(MenuTest, AnotherWindowInFrontClosesTheMenuAndKeepsItsKeys) {
    std::unique_ptr<CMenuWnd> menu(openMenu());
    LayoutWindow dialog("Dialog.xml");
    ASSERT_NE(dialog.Create(main->GetHWND(), "dialog", WS_POPUP | WS_VISIBLE, 0), 0u);
    dialog.GetWidget()->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return dialog.GetWidget()->isActiveWindow(); }));
    ASSERT_TRUE(waitUntil([&] { return !menu->IsWindow(); }));

    QTest::keyClick(dialog.GetWidget(), Qt::Key_Down);
    QTest::keyClick(dialog.GetWidget(), Qt::Key_Return);
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(commands().empty());
    ASSERT_EQ(dialog.notes.size(), 1u);
    EXPECT_EQ(dialog.notes[0].sender, "Ok") << "Enter was the dialog's";
    dialog.DestroyWindow();
}

TEST_F(MenuTest, TheLitItemIsDrawnHotAndOnlyOneIs) {
    std::unique_ptr<CMenuWnd> menu(openMenu());
    CPaintManagerUI& items = menu->GetManager();
    QTest::keyClick(main->GetWidget(), Qt::Key_Down);
    QTest::keyClick(main->GetWidget(), Qt::Key_Down);
    std::vector<std::string> hot;
    for (const char* name : {"PauseAll", "RemoveAll", "ToOpenDir"}) {
        if (items.FindControl(name)->GetWidget()->underMouse()) {
            hot.push_back(name);
        }
    }
    EXPECT_EQ(hot, std::vector<std::string>{"RemoveAll"});
    // Drawn with the menu's hot colour (right of the text).
    const QImage picture = testing_support::grab(menu.get());
    const QRect lit = items.FindControl("RemoveAll")->GetPos();
    EXPECT_EQ(picture.pixelColor(lit.right() - 4, lit.center().y()).rgb() & 0xFFFFFF, 0x2A2B31u);
}

TEST_F(MenuTest, PressingAnywhereElseClosesItWithoutACommand) {
    std::unique_ptr<CMenuWnd> menu(openMenu(QPoint(500, 400)));
    // A press inside the menu (not on an item) keeps it open.
    QTest::mousePress(menu->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    ASSERT_TRUE(flushPostedEvents());
    EXPECT_TRUE(menu->IsWindow());
    QTest::mousePress(main->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return !menu->IsWindow(); }));
    EXPECT_TRUE(commands().empty());
}

// The opener keeps the menu object and deletes it when the next menu opens, open or not.
TEST_F(MenuTest, DeletingAnOpenMenuClosesIt) {
    auto* menu = openMenu();
    const HWND handle = menu->GetHWND();
    delete menu;
    EXPECT_FALSE(IsWindow(handle));
    ASSERT_TRUE(flushPostedEvents()) << "what the menu had posted, dropped";
}

// The opener deletes the menu when the next one opens, which may come before the choice is handled.
TEST_F(MenuTest, ChoiceOutlivesTheMenuObject) {
    std::unique_ptr<CMenuWnd> menu(openMenu());
    ASSERT_TRUE(click(menu->GetManager().FindControl("PauseAll")));
    menu.reset();
    ASSERT_TRUE(flushPostedEvents());
    const auto got = commands();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].szName, "PauseAll");
}

TEST_F(MenuTest, MenuWithoutAHandlerClosesOnAChoice) {
    std::unique_ptr<CMenuWnd> menu(CMenuWnd::CreateMenu("DownMenu.xml", QPoint(0, 0), {}));
    ASSERT_TRUE(click(menu->GetManager().FindControl("PauseAll")));
    ASSERT_TRUE(waitUntil([&] { return !menu->IsWindow(); }));
    ASSERT_TRUE(flushPostedEvents());
}

}  // namespace
