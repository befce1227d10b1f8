/*
 * Checks the text field control by building a real window from an in-memory XML layout and driving
 * the QLineEdit behind each field. The fixture installs the layout and creates the window before a
 * test body runs; the tests then look fields up by name, type or set text, and compare three views
 * of the result: the control's own text, the widget's text and the notifications the window
 * recorded. Typed text is expected to raise "textchanged", text set by the program is not.
 */
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CTabLayoutUI.h"

#include "ui_fixture.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <memory>

namespace {

using namespace ui_testing;
using testing_support::findControlAs;
using testing_support::typeText;

// Later sits on the second page of Pages, behind an empty Control, so it starts without a widget.
// Colours are written alpha first: #FF5C5E66 is opaque 5C 5E 66.
constexpr const char* kFields = R"(<Window size="300,120">
  <VerticalLayout>
    <Edit name="Limit" height="30" numberonly="true" maxchar="4" text="0"/>
    <Edit name="Name" height="30" maxchar="4"/>
    <TabLayout name="Pages" height="30"><Control/><Edit name="Later" maxchar="3"/></TabLayout>
    <Edit name="Search" height="30" escapeclears="true" prompttext="搜索游戏" prompttextcolor="#FF5C5E66"/>
    <Edit name="Secret" height="30" password="true" accessiblename="密码" textcolor="#FFE8E8EA"
          disabledtextcolor="#FF5C5E66"/>
  </VerticalLayout>
</Window>)";

class EditTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Fields.xml", kFields}});
        window = std::make_unique<LayoutWindow>("Fields.xml");
        ASSERT_NE(window->Create(0, "fields", WS_POPUP | WS_VISIBLE, 0), 0u);
    }
    CEditUI* edit(const char* name) { return findControlAs<CEditUI>(window.get(), name); }
    // The count runs over everything the window has noted so far, so a test that cares about one
    // action takes the difference before and after it.
    int changes(const char* name) {
        int count = 0;
        for (const Noted& note : window->notes) {
            count += note.sender == name && note.type == "textchanged" ? 1 : 0;
        }
        return count;
    }

    std::unique_ptr<LayoutWindow> window;
};

// Counts the Escape presses that reach the window.
class EscapeFilter : public IMessageFilterUI {
public:
    LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) override {
        escapes += uMsg == WM_KEYDOWN && wParam == VK_ESCAPE ? 1 : 0;
        // Left unhandled, the message goes on its way, so counting does not change what Escape
        // does.
        bHandled = false;
        return 0;
    }
    int escapes = 0;
};

TEST_F(EditTest, WhatTheUserTypesIsKeptToTheFieldsRules) {
    struct Case {
        const char* field;
        const char* typed;
        const char* kept;
    };
    // Each row expects only its own text although Limit and Name come up repeatedly, so typeText
    // has to replace what the field held: 1234 is expected right after 123. A refused character is
    // dropped alone, as the a in 12a3, and maxchar counts characters, not UTF-8 bytes: 下载限速 is
    // four characters but twelve bytes.
    const Case cases[] = {
        {"Limit", "12a3", "123"},
        {"Limit", "1234567", "1234"},
        {"Limit", "-5", "5"},
        // Full-width and other scripts' digits are not the digits a number is read from.
        {"Limit", "１٣9", "9"},
        {"Name", "ab12cd", "ab12"},
        {"Name", "下载限速设置", "下载限速"},
    };
    for (const Case& c : cases) {
        CEditUI* field = edit(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        const int before = changes(c.field);
        ASSERT_TRUE(typeText(field, c.typed)) << c.typed;
        EXPECT_EQ(field->GetText(), c.kept) << c.typed;
        EXPECT_EQ(static_cast<QLineEdit*>(field->GetWidget())->text().toStdString(), c.kept) << c.typed;
        // Only growth is checked, as one typed text may raise several notifications.
        EXPECT_GT(changes(c.field), before) << c.typed;
    }
}

TEST_F(EditTest, TextSetByTheProgramIsCutToTheLengthAndShownWhenTheFieldAppears) {
    CEditUI* later = edit("Later");
    ASSERT_NE(later, nullptr);
    EXPECT_TRUE(later->IsKindOf("Label"));
    // Its page is not shown yet, so it has no widget: the text waits in the control.
    later->SetText("速度限制");
    EXPECT_FALSE(later->HasWidget());
    EXPECT_EQ(later->GetText(), "速度限");
    EXPECT_EQ(changes("Later"), 0);

    // Pages count from 0, so 1 is the page that holds Later.
    findControlAs<CTabLayoutUI>(window.get(), "Pages")->SelectItem(1);
    testing_support::processEvents();
    ASSERT_TRUE(later->HasWidget());
    auto* editor = static_cast<QLineEdit*>(later->GetWidget());
    EXPECT_EQ(editor->text().toStdString(), "速度限");
    EXPECT_EQ(editor->maxLength(), 3);

    // Limit already has a widget, so this covers the other path: the text reaches the editor at
    // once, still without a notification.
    edit("Limit")->SetText("512");
    EXPECT_EQ(static_cast<QLineEdit*>(edit("Limit")->GetWidget())->text().toStdString(), "512");
    EXPECT_EQ(changes("Limit"), 0);
}

// Escape in a field that empties on Escape clears what the user typed, tells it as a change and stops
// there; in an empty field, or a field without the setting, Escape goes on to the window (a dialog's
// Escape still closes it) and the text stays.
TEST_F(EditTest, EscapeEmptiesAFieldThatAsksForItAndOtherwiseReachesTheWindow) {
    EscapeFilter filter;
    window->GetManager().AddMessageFilter(&filter);
    struct Case {
        const char* field;
        const char* typed;
        const char* kept;
        bool reachesWindow;
    };
    const Case cases[] = {
        {"Search", "Star 星海", "", false},
        {"Search", "", "", true},
        {"Name", "ab", "ab", true},
    };
    for (const Case& c : cases) {
        CEditUI* field = edit(c.field);
        ASSERT_NE(field, nullptr) << c.field;
        ASSERT_TRUE(typeText(field, c.typed)) << c.typed;
        // Taken after the typing, so that only what Escape itself causes is counted.
        const int changesBefore = changes(c.field);
        const int escapesBefore = filter.escapes;
        QTest::keyClick(field->GetWidget(), Qt::Key_Escape);
        EXPECT_EQ(field->GetText(), c.kept) << c.field << " " << c.typed;
        EXPECT_EQ(static_cast<QLineEdit*>(field->GetWidget())->text().toStdString(), c.kept) << c.typed;
        EXPECT_EQ(changes(c.field) - changesBefore, c.reachesWindow ? 0 : 1) << c.field << " " << c.typed;
        EXPECT_EQ(filter.escapes - escapesBefore, c.reachesWindow ? 1 : 0) << c.field << " " << c.typed;
    }
    // The filter is a local of this test while the window belongs to the fixture and outlives it,
    // so the manager must let go of it here.
    window->GetManager().RemoveMessageFilter(&filter);

    auto* search = static_cast<QLineEdit*>(edit("Search")->GetWidget());
    EXPECT_EQ(search->placeholderText().toStdString(), "搜索游戏");
    EXPECT_EQ(search->palette().color(QPalette::PlaceholderText), QColor(0x5C, 0x5E, 0x66));
}

// A password field shows dots, and what it holds is not what a screen reader is told; the program
// still reads the text it holds.
TEST_F(EditTest, APasswordFieldShowsDotsAndIsNotReadOut) {
    CEditUI* secret = edit("Secret");
    ASSERT_NE(secret, nullptr);
    ASSERT_TRUE(typeText(secret, "hunter2"));
    EXPECT_EQ(secret->GetText(), "hunter2");
    auto* editor = qobject_cast<QLineEdit*>(secret->GetWidget());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->echoMode(), QLineEdit::Password);
    // displayText is what the editor paints, while text would still return the real password.
    EXPECT_NE(editor->displayText(), "hunter2");
    QAccessibleInterface* reader = QAccessible::queryAccessibleInterface(editor);
    ASSERT_NE(reader, nullptr);
    for (const auto kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description}) {
        EXPECT_FALSE(reader->text(kind).contains("hunter2")) << kind;
    }
    EXPECT_EQ(reader->text(QAccessible::Name), "密码");
}

TEST_F(EditTest, AFieldThatIsNotEnabledDrawsItsTextInTheDisabledColour) {
    CEditUI* secret = edit("Secret");
    ASSERT_NE(secret, nullptr);
    auto* editor = qobject_cast<QLineEdit*>(secret->GetWidget());
    ASSERT_NE(editor, nullptr);
    secret->SetEnabled(false);
    EXPECT_FALSE(editor->isEnabled());
    // The palette keeps a colour per state, so the disabled colour and the normal one checked
    // below sit side by side.
    EXPECT_EQ(editor->palette().color(QPalette::Disabled, QPalette::Text), QColor(0x5C, 0x5E, 0x66));
    secret->SetEnabled(true);
    EXPECT_EQ(editor->palette().color(QPalette::Active, QPalette::Text), QColor(0xE8, 0xE8, 0xEA));
}

}  // namespace
