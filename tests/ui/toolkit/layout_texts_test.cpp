// The layouts' texts in the language in force: translated as they are built, in the context of their file,
// and again when the language changes, unless the code has put a text of its own in their place.
#include "ui/toolkit/CDialogBuilder.h"
#include "ui/toolkit/CEditUI.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/ui_text.h"
#include "ui_fixture.h"

#include <QCoreApplication>
#include <QTranslator>

#include <map>
#include <memory>
#include <utility>

namespace {

using namespace ui_testing;

// Knows a few texts, in the contexts it is given them in.
class TableTranslator : public QTranslator {
public:
    // Takes the table by value and moves it in. Each key is a pair of context and source text, in
    // that order, so one source can have a different translation in each context.
    explicit TableTranslator(std::map<std::pair<std::string, std::string>, std::string> table)
        : table_(std::move(table)) {}
    // A QTranslator that has loaded no file reports itself as empty, and Qt announces no language
    // change when an empty one is installed. The texts here come from the table, so the answer has
    // to be false.
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char*, int) const override {
        // Looks for the exact pair, without regard to the disambiguation or the plural count. The
        // null QString for an unknown pair tells Qt to try the next translator and at last to show
        // the source text itself.
        const auto found = table_.find({context, source});
        return found != table_.end() ? QString::fromStdString(found->second) : QString();
    }

private:
    std::map<std::pair<std::string, std::string>, std::string> table_;
};

class LayoutTextsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // "Ok" and "Mine" share one source text, so a test can replace one and watch the other
        // follow the language. "8080" and "KB/s" have to come through unchanged in both languages.
        installFiles({{"Dlg.xml", R"(<Window size="300,200" title="设置">
            <VerticalLayout>
              <Button name="Ok" text="确定" tooltip="关闭" accessiblename="确定按钮"/>
              <Edit name="Host" prompttext="服务器地址" text="8080"/>
              <Label name="Unit" text="KB/s"/>
              <Label name="Mine" text="确定"/>
            </VerticalLayout></Window>)"}});
    }
    void TearDown() override {
        // Removing a translator that is not installed does nothing, so this suits tests that end
        // in either language, including one that an assertion stopped halfway.
        QCoreApplication::removeTranslator(&translator);
        UiTest::TearDown();
    }
    void speakEnglish() { QCoreApplication::installTranslator(&translator); }
    // What a window does when the language changes, for a layout built outside one: its title and
    // every control.
    void retranslate(CControlUI& root) {
        // The title is kept by the manager and the other texts by the controls, so both have to be
        // asked.
        manager.Retranslate();
        root.ForEachControl([](CControlUI* control) { control->Retranslate(); });
    }

    // The last entry has the source of "Ok" under another file's context. A lookup in that context
    // would show "Wrong context" instead of "OK".
    TableTranslator translator{{{{"Dlg.xml", "设置"}, "Settings"},
                                {{"Dlg.xml", "确定"}, "OK"},
                                {{"Dlg.xml", "关闭"}, "Close"},
                                {{"Dlg.xml", "确定按钮"}, "OK button"},
                                {{"Dlg.xml", "服务器地址"}, "Server address"},
                                {{"Other.xml", "确定"}, "Wrong context"}}};
    CPaintManagerUI manager;
};

TEST_F(LayoutTextsTest, TextsAreTranslatedInTheirFilesContextAsBuiltAndWhenTheLanguageChanges) {
    // Collects the texts in the order of the two expected lists below. The title comes from the
    // fixture's manager, whatever root is passed in.
    const auto shown = [&](CControlUI& root) {
        auto* host = dynamic_cast<CEditUI*>(root.FindControl("Host"));
        CControlUI* ok = root.FindControl("Ok");
        return std::vector<std::string>{manager.GetTitle(),
                                        ok->GetText(),
                                        ok->GetToolTip(),
                                        ok->GetAccessibleName(),
                                        host->GetPromptText(),
                                        host->GetText(),
                                        root.FindControl("Unit")->GetText()};
    };
    const std::vector<std::string> chinese = {"设置",       "确定", "关闭", "确定按钮",
                                              "服务器地址", "8080", "KB/s"};
    const std::vector<std::string> english = {"Settings",       "OK",   "Close", "OK button",
                                              "Server address", "8080", "KB/s"};
    std::unique_ptr<CControlUI> root(CDialogBuilder().Create("Dlg.xml", nullptr, &manager));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(shown(*root), chinese);
    speakEnglish();
    retranslate(*root);
    EXPECT_EQ(shown(*root), english);
    // With the translator gone a lookup gives back the source text. The Chinese can return only if
    // the controls look up the layout's text again and not the English they were showing.
    QCoreApplication::removeTranslator(&translator);
    retranslate(*root);
    EXPECT_EQ(shown(*root), chinese);

    // Built while English is in force, the layout is English from the start.
    speakEnglish();
    // A new manager has no title left from the first build, and no retranslation follows, so the
    // English can only come from building the layout.
    CPaintManagerUI again;
    std::unique_ptr<CControlUI> built(CDialogBuilder().Create("Dlg.xml", nullptr, &again));
    EXPECT_EQ(built->FindControl("Ok")->GetText(), "OK");
    EXPECT_EQ(again.GetTitle(), "Settings");
}

TEST_F(LayoutTextsTest, ATextTheCodeSetStaysWhenTheLanguageChanges) {
    std::unique_ptr<CControlUI> root(CDialogBuilder().Create("Dlg.xml", nullptr, &manager));
    // The layout's text for "Mine" is in the table as "OK", so putting the layout's text back on a
    // language change would show up here.
    root->FindControl("Mine")->SetText("甲乙");
    root->FindControl("Ok")->SetToolTip("自己的提示");
    // The code may also set the layout's own text again; that one is still the layout's.
    root->FindControl("Ok")->SetText("确定");
    speakEnglish();
    retranslate(*root);
    EXPECT_EQ(root->FindControl("Mine")->GetText(), "甲乙");
    EXPECT_EQ(root->FindControl("Ok")->GetToolTip(), "自己的提示");
    EXPECT_EQ(root->FindControl("Ok")->GetText(), "OK");
    // Replacing the tooltip holds back that text alone; the accessible name of the same button
    // still follows the language.
    EXPECT_EQ(root->FindControl("Ok")->GetAccessibleName(), "OK button");
}

// In these cases two things decide: the attribute is one whose text is shown or read out, and the
// value has a character outside ASCII. So "确定" counts as a text but not as a name, "SOCKS5" does
// not count even as a text, and "¥" does although it is no Chinese character.
TEST(LayoutTexts, OnlyTheTextsTheUserSeesInTheLayoutsLanguageAreTranslated) {
    const struct {
        const char* name;
        const char* value;
        bool translated;
    } cases[] = {
        {"text", "确定", true},       {"tooltip", "关闭", true}, {"accessiblename", "列表", true},
        {"prompttext", "端口", true}, {"title", "设置", true},   {"text", "KB/s", false},
        {"text", "SOCKS5", false},    {"text", "0", false},      {"text", "", false},
        {"name", "确定", false},      {"userdata", "甲", false}, {"bkimage", "file='图.png'", false},
        {"text", "¥", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CDialogBuilder::IsTranslatedAttribute(c.name, c.value), c.translated)
            << c.name << "=" << c.value;
    }
}

// An inserted argument is not searched for places again: "%1 and %2" with "%2" and "b" gives "%2
// and b", where replacing one after the other would give "b and b". A place without an argument,
// and a percent sign without a number, stay as they are.
TEST(UiText, FillInPutsEachArgumentInItsPlaceOnce) {
    const struct {
        const char* text;
        std::vector<std::string> arguments;
        const char* filled;
    } cases[] = {
        {"%1，%2 元", {"标准版", "30.00"}, "标准版，30.00 元"},
        {"%2% off", {"8", "20"}, "20% off"},
        {"%1 %1", {"a"}, "a a"},
        {"%1 and %2", {"%2", "b"}, "%2 and b"},
        {"%3 stays", {"a"}, "%3 stays"},
        {"100%", {"a"}, "100%"},
        {"", {"a"}, ""},
    };
    for (const auto& c : cases) {
        const std::vector<std::string>& a = c.arguments;
        // The arguments are written out as a braced list, so each count needs its own call. A case
        // must have one or two arguments; with none, a[0] would read past the end.
        const std::string filled = a.size() == 1 ? FillIn(c.text, {a[0]}) : FillIn(c.text, {a[0], a[1]});
        EXPECT_EQ(filled, c.filled) << c.text;
    }
}

}  // namespace
