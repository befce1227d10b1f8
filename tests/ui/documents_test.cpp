/*
 * Checks that the help and the agreement come in Chinese and English versions of the same shape,
 * and that a rich edit swaps one for the other with the language. The first test needs no window:
 * it reads both versions from the packed skin and compares them paragraph by paragraph. The second
 * runs on a fixture that opens a one-control window and writes two small RTF files to a temporary
 * directory. It then changes the installed language and deletes the English file between calls to
 * ShowDocument.
 */
#include "ui/documents.h"

#include "i18n/language.h"
#include "support/temp_home.h"
#include "support/ui_test_support.h"
#include "ui/toolkit/CRichEditUI.h"
#include "ui/toolkit/rtf_reader.h"
#include "ui/toolkit/skin_archive.h"
#include "ui/toolkit/ui_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace ui_testing;
using testing_support::TempDir;
using testing_support::writeFile;
namespace fs = std::filesystem;

// Looks for a UTF-16 unit from 0x3400 to 0x9FFF, where the common ideographs lie: 助 is 0x52A9 and
// counts. Chinese punctuation such as 。 (0x3002) and ， (0xFF0C) lies outside the range and does
// not.
bool hasChinese(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x3400 && c.unicode() <= 0x9FFF) {
            return true;
        }
    }
    return false;
}

// The documents the package ships, through our reader: the Chinese ones as they were, and English ones of
// their own with every paragraph of the Chinese, in its place and looks, and nothing left in Chinese.
TEST(Documents, EachDocumentHasAnEnglishOneOfTheSameShape) {
    const auto archive = SkinArchive::FromBytes(testing_support::packedSkin());
    ASSERT_NE(archive, nullptr);
    const struct {
        const char* name;
        const char* chineseTitle;
        const char* englishName;
        const char* englishTitle;
    } cases[] = {
        {"Help.rtf", "使用帮助\n", "Help.en.rtf", "Help\n"},
        {"Agreement.rtf", "用户协议\n", "Agreement.en.rtf", "User Agreement\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(documentFor(c.name, UiLanguage::Chinese), c.name);
        const auto chinese = archive->Read(c.name);
        const auto english = archive->Read(c.englishName);
        ASSERT_TRUE(chinese && english);
        const RtfDocument zh = ReadRtf(*chinese);
        const RtfDocument en = ReadRtf(*english);
        // The titles end in a newline, so the whole first paragraph has to match, not just its
        // beginning.
        EXPECT_TRUE(zh.plainText().startsWith(QString::fromUtf8(c.chineseTitle)));
        EXPECT_TRUE(en.plainText().startsWith(QString::fromUtf8(c.englishTitle)));
        EXPECT_FALSE(hasChinese(en.plainText())) << en.plainText().toStdString();
        // The loop indexes both documents by the Chinese count, so unequal sizes must stop the
        // test here.
        ASSERT_EQ(en.paragraphs.size(), zh.paragraphs.size());
        for (std::size_t i = 0; i < zh.paragraphs.size(); ++i) {
            const RtfParagraph& a = zh.paragraphs[i];
            const RtfParagraph& b = en.paragraphs[i];
            EXPECT_EQ(b.alignment, a.alignment) << i;
            EXPECT_EQ(b.text().isEmpty(), a.text().isEmpty()) << i;
            // Must stop the test as well: front() below needs a run on both sides.
            ASSERT_EQ(b.runs.empty(), a.runs.empty()) << i;
            if (!a.runs.empty()) {
                EXPECT_EQ(b.runs.front().bold, a.runs.front().bold) << i;
                EXPECT_EQ(b.runs.front().halfPoints, a.runs.front().halfPoints) << i;
                EXPECT_EQ(b.runs.front().color, a.runs.front().color) << i;
            }
        }
    }
}

class ShowDocumentTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        installFiles({{"Doc.xml", R"(<Window size="300,200"><RichEdit name="HelpDoc"/></Window>)"}});
        window = std::make_unique<LayoutWindow>("Doc.xml");
        ASSERT_NE(window->Create(0, "licenseframe", WS_POPUP | WS_VISIBLE, 0), 0u);
        edit = dynamic_cast<CRichEditUI*>(window->GetManager().FindControl("HelpDoc"));
        ASSERT_NE(edit, nullptr);
        writeFile(dir.path() / "Help.rtf", R"({\rtf1\ansi{\b \u20351?\u29992?\u24110?\u21161?}\par})");
        writeFile(dir.path() / "Help.en.rtf", R"({\rtf1\ansi{\b Help}\par})");
    }
    void TearDown() override {
        // The language outlives the window, so it is put back for the tests that follow.
        InstallUiLanguage(UiLanguage::Chinese);
        UiTest::TearDown();
    }
    std::string shown() const { return edit->GetText(); }

    TempDir dir;
    std::unique_ptr<LayoutWindow> window;
    CRichEditUI* edit = nullptr;
};

// Shown again when the language changes, the document takes the place of the other one; a copy installed
// before the English documents came shows the Chinese one.
TEST_F(ShowDocumentTest, TheDocumentOfTheLanguageTakesThePlaceOfTheOther) {
    const fs::path help = dir.path() / "Help.rtf";
    // Relies on Chinese being the language in force when the test starts.
    ASSERT_TRUE(ShowDocument(edit, help));
    EXPECT_EQ(shown(), "使用帮助\n");
    InstallUiLanguage(UiLanguage::English);
    EXPECT_EQ(documentFor(help, UiLanguage::English), dir.path() / "Help.en.rtf");
    ASSERT_TRUE(ShowDocument(edit, help));
    EXPECT_EQ(shown(), "Help\n");
    // With the English file gone, documentFor falls back to the path it was given, though the
    // language is still English.
    fs::remove(dir.path() / "Help.en.rtf");
    EXPECT_EQ(documentFor(help, UiLanguage::English), help);
    ASSERT_TRUE(ShowDocument(edit, help));
    EXPECT_EQ(shown(), "使用帮助\n");
    EXPECT_FALSE(ShowDocument(edit, dir.path() / "Missing.rtf"));
}

}  // namespace
