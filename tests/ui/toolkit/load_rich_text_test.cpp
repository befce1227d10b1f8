/*
 * Loads small documents from a temporary folder into a rich edit control and compares the
 * control's text, selection and scroll position afterwards. The fixture opens a fresh window
 * around one rich edit and writes the documents before a test body runs, so the tests share no
 * text. The last test builds a second window instead, because it needs the control to sit on a
 * hidden page while the document is loaded.
 */
#include "ui/toolkit/load_rich_text.h"

#include "support/temp_home.h"
#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui_fixture.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

#include <unistd.h>

#include <memory>
#include <string>

namespace {

using namespace ui_testing;
using testing_support::TempDir;
using testing_support::writeFile;

constexpr const char* kDoc = R"(<Window size="300,200"><RichEdit name="HelpDoc"/></Window>)";

class LoadRichTextTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Doc.xml", kDoc}});
        window = std::make_unique<LayoutWindow>("Doc.xml");
        ASSERT_NE(window->Create(0, "licenseframe", WS_POPUP | WS_VISIBLE, 0), 0u);
        // The window owns the control, so this pointer is good only while the window lives. A
        // control of another class would give null here.
        edit = dynamic_cast<CRichEditUI*>(window->GetManager().FindControl("HelpDoc"));
        ASSERT_NE(edit, nullptr);
        writeFile(dir.path() / "Help.rtf", R"({\rtf1\ansi{\b 使用帮助}\par 第二行\par})");
        // This file and Notes.doc do hold text, so an empty control after loading them comes from
        // the file's ending and not from an empty file.
        writeFile(dir.path() / "Upper.RTF", R"({\rtf1 upper\par})");
        writeFile(dir.path() / "Notes.txt", "第一行\r\n第二行");
        writeFile(dir.path() / "Notes.doc", "nothing");
    }

    TempDir dir;
    std::unique_ptr<LayoutWindow> window;
    CRichEditUI* edit = nullptr;
};

TEST_F(LoadRichTextTest, FileEndingDecidesWhatIsStreamed) {
    struct Case {
        const char* file;
        bool opened;
        const char* text;
    };
    // The result says whether the file could be opened, not whether text arrived: Notes.doc gives
    // true and an empty control. The CR LF pair in Notes.txt arrives as one line break.
    const Case cases[] = {
        {"Help.rtf", true, "使用帮助\n第二行\n"},
        {"Notes.txt", true, "第一行\n第二行"},
        {"Upper.RTF", true, ""},  // opened, but the ending must match exactly
        {"Notes.doc", true, ""},
        {"Agreement.rtf", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Loading appends, so the text of the case before has to go first.
        edit->SetText("");
        // Joining an empty name to the folder would give the folder itself, so the last case
        // passes an empty path instead.
        EXPECT_EQ(LoadRichText(edit, c.file[0] ? dir.path() / c.file : std::filesystem::path()), c.opened);
        EXPECT_EQ(edit->GetText(), c.text);
    }
}

TEST_F(LoadRichTextTest, AppendsAtTheEndWhateverTheSelection) {
    edit->SetText("已有内容\n");
    // With the first two characters selected, an insertion at the selection would replace them and
    // show up in the final text.
    edit->SetSel(0, 2);
    ASSERT_TRUE(LoadRichText(edit, dir.path() / "Help.rtf"));
    ASSERT_TRUE(LoadRichText(edit, dir.path() / "Help.rtf"));
    EXPECT_EQ(edit->GetText(), "已有内容\n使用帮助\n第二行\n使用帮助\n第二行\n");
}

TEST_F(LoadRichTextTest, MissingFileLeavesTheControlUnchanged) {
    edit->SetText("keep");
    edit->SetSel(1, 2);
    EXPECT_FALSE(LoadRichText(edit, dir.path() / "Agreement.rtf"));
    EXPECT_FALSE(LoadRichText(edit, dir.path()));  // a folder is not a document
    EXPECT_EQ(edit->GetText(), "keep");
    long start = 0;
    long end = 0;
    edit->GetSel(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 2);
}

TEST_F(LoadRichTextTest, RelativeNamesAreTakenFromTheWorkingDirectory) {
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    edit->SetText("");
    // The working directory belongs to the whole process, so the result is kept and checked only
    // after the old directory is back.
    const bool loaded = LoadRichText(edit, "Help.rtf");
    ASSERT_EQ(::chdir(previous), 0);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(edit->GetText(), "使用帮助\n第二行\n");
}

}  // namespace

namespace {

using namespace ui_testing;

constexpr const char* kPages =
    R"(<Window size="300,200"><TabLayout name="Pages"><Control/><RichEdit name="Late"/></TabLayout></Window>)";

// A long document loaded while its page is hidden is read from its top when the page is shown.
TEST_F(LoadRichTextTest, DocumentLoadedBeforeItsPageIsShownOpensAtItsTop) {
    installFiles({{"Pages.xml", kPages}});
    LayoutWindow pages("Pages.xml");
    ASSERT_NE(pages.Create(0, "pages", WS_POPUP | WS_VISIBLE, 0), 0u);
    auto* late = dynamic_cast<CRichEditUI*>(pages.GetManager().FindControl("Late"));
    ASSERT_NE(late, nullptr);
    std::string rtf = R"({\rtf1 )";
    // 200 paragraphs are far taller than the 200 pixel window, so the shown page must scroll.
    for (int i = 0; i < 200; ++i) {
        rtf += "line " + std::to_string(i) + R"(\par )";
    }
    writeFile(dir.path() / "Long.rtf", rtf + "}");
    ASSERT_TRUE(LoadRichText(late, dir.path() / "Long.rtf"));

    ASSERT_TRUE(dynamic_cast<CTabLayoutUI*>(pages.GetManager().FindControl("Pages"))->SelectItem(1));
    auto* editor = dynamic_cast<QAbstractScrollArea*>(late->GetWidget());
    ASSERT_NE(editor, nullptr);
    // Before the layout is done the range is empty and the position is 0 anyway; only a range
    // above 0 gives the last check a meaning.
    EXPECT_TRUE(testing_support::waitUntil([&] { return editor->verticalScrollBar()->maximum() > 0; }))
        << "the shown page lays its document out";
    ASSERT_TRUE(testing_support::flushPostedEvents()) << "a scroll the layout may have posted";
    EXPECT_EQ(editor->verticalScrollBar()->value(), 0);
}

}  // namespace
