/*
 * Feeds RTF source to ReadRtf and checks the result at three levels: the plain text, the runs and
 * paragraphs with their formats, and a QTextDocument filled by InsertRtf. The sources are short
 * strings, so a new reading rule can be covered by one more row in the first table. Broken input
 * is part of that table: unbalanced braces, a cut hex escape and an empty string still have a
 * defined text.
 */
#include "ui/toolkit/rtf_reader.h"

#include "support/ui_test_support.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

TEST(RtfReaderTest, TextOfSmallDocuments) {
    struct Case {
        const char* name;
        std::string rtf;
        const char* text;
    };
    const Case cases[] = {
        {"plain paragraphs", R"({\rtf1\ansi Hello\par World\par})", "Hello\nWorld\n"},
        {"last paragraph without \\par", R"({\rtf1 one\par two})", "one\ntwo"},
        {"escaped braces and backslash", R"({\rtf1 a\{b\}c\\d})", "a{b}c\\d"},
        {"line, tab and symbols", R"({\rtf1 a\line b\tab c\emdash\bullet\ldblquote q\rdblquote})",
         "a\u2028b\tc\u2014\u2022\u201Cq\u201D"},
        {"unicode with fallback skipped", R"({\rtf1\uc1 \u20013?\u25991?!})", "中文!"},
        {"unicode with two fallback bytes", R"({\rtf1\uc2 \u20013\'d6\'d0x})", "中x"},
        {"negative unicode", R"({\rtf1\uc0 \u-3851})", "\uF0F5"},
        {"a list marker's fallback ends with its group", R"({\rtf1{\listtext\tab \u8226 \tab}Item\par})",
         "\t\u2022Item\n"},
        {"a control word or symbol is one fallback character", R"({\rtf1\uc2 \u20013\tab\{x})", "中x"},
        {"a source tab is one fallback character", "{\\rtf1\\uc1 \\u20013\tx}", "中x"},
        {"GBK bytes through the font's charset",
         R"({\rtf1\ansi\ansicpg936{\fonttbl{\f0\fnil\fcharset134 SimSun;}}\f0 \'d6\'d0\'ce\'c4})", "中文"},
        {"GBK bytes through the code page", R"({\rtf1\ansi\ansicpg936 \'b0\'ef\'d6\'fa})", "帮助"},
        {"Latin-1 bytes", R"({\rtf1\ansi caf\'e9})", "café"},
        {"tables and ignorable destinations skipped",
         R"({\rtf1{\fonttbl{\f0 Arial;}}{\colortbl;\red255\green0\blue0;}{\*\generator W;}{\info{\title T}}{\stylesheet{\s0 Normal;}}x})",
         "x"},
        {"unknown words ignored", R"({\rtf1\viewkind4\sl276\slmult1 ok\par})", "ok\n"},
        {"source line breaks are not text", "{\\rtf1 a\r\nb\\\nc}", "ab\nc"},
        {"unbalanced closing brace", R"({\rtf1 a}}b)", "ab"},
        {"unterminated group", R"({\rtf1 {\b bold)", "bold"},
        {"empty", "", ""},
        {"truncated hex", R"({\rtf1 x\'4)", "x4"},
        {"UTF-8 written as it is", "{\\rtf1 \xE4\xB8\xAD\\'d6\\'d0}", "中\xC3\x96\xC3\x90"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadRtf(c.rtf).plainText().toStdString(), c.text) << c.name;
    }
}

TEST(RtfReaderTest, CharacterAndParagraphFormats) {
    // The colour table opens with an empty entry, so \cf1 is the gold one and \cf0 means no colour
    // of its own. \pard puts the second paragraph back to the left; otherwise it would stay
    // centred.
    const RtfDocument document =
        ReadRtf(R"({\rtf1{\colortbl ;\red255\green206\blue71;}\qc{\b Title}\par)"
                R"(\pard\fs28 big {\i it}\ul under\ulnone  \cf1 gold\cf0  plain\b0\par\qr right\par})");
    // The closing \par leaves no fourth, empty paragraph.
    ASSERT_EQ(document.paragraphs.size(), 3u);
    EXPECT_EQ(document.paragraphs[0].alignment, Qt::AlignHCenter);
    EXPECT_EQ(document.paragraphs[1].alignment, Qt::AlignLeft);
    EXPECT_EQ(document.paragraphs[2].alignment, Qt::AlignRight);

    ASSERT_EQ(document.paragraphs[0].runs.size(), 1u);
    EXPECT_TRUE(document.paragraphs[0].runs[0].bold);

    const auto& runs = document.paragraphs[1].runs;
    auto find = [&](const char* text) -> const RtfRun& {
        for (const RtfRun& run : runs) {
            if (run.text.contains(QString::fromUtf8(text))) {
                return run;
            }
        }
        // The failure is recorded and the first run returned, so the remaining checks still run.
        ADD_FAILURE() << "no run with " << text;
        return runs.front();
    };
    // Sizes are in half points: 28 is 14 pt.
    EXPECT_EQ(find("big").halfPoints, 28);
    EXPECT_FALSE(find("big").bold);  // the group's bold ended with the group
    EXPECT_TRUE(find("it").italic);
    EXPECT_FALSE(find("big").italic);
    EXPECT_TRUE(find("under").underline);
    EXPECT_EQ(find("gold").color, qRgb(255, 206, 71));
    EXPECT_FALSE(find("plain").color.has_value());
}

TEST(RtfReaderTest, InsertedDocumentKeepsParagraphsAndFormats) {
    // Comes first because a QTextDocument needs the application object for its fonts.
    testing_support::uiApp();
    QTextDocument target;
    QTextCursor cursor(&target);
    cursor.insertText("before ");
    InsertRtf(cursor, ReadRtf(R"({\rtf1{\b B}\par\qc C})"));
    // The first inserted paragraph continues the one the cursor stands in; the second starts a new
    // block.
    EXPECT_EQ(target.toPlainText().toStdString(), "before B\nC");
    EXPECT_EQ(target.blockCount(), 2);
    EXPECT_EQ(target.lastBlock().blockFormat().alignment(), Qt::AlignHCenter);
    QTextCursor bold(&target);
    // "before " fills positions 0 to 7 and B lies between 7 and 8. A cursor reports the format of
    // the character before it, so 8 reads B.
    bold.setPosition(8);
    EXPECT_EQ(bold.charFormat().fontWeight(), QFont::Bold);
}

}  // namespace
