#pragma once

#include <QRgb>
#include <QString>
#include <Qt>

#include <optional>
#include <string_view>
#include <vector>

class QTextCursor;

// What our RTF reader understands of a document: paragraphs of formatted runs. It reads groups, the
// font and colour tables, \'hh in the font's code page, \u with \uc fallbacks, \b \i \ul, \fs, \cf,
// \ql \qc \qr \qj, \sb \sa, \par \line \tab and the common typographic symbols; other destinations are
// skipped.
struct RtfRun {
    QString text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24;
    std::optional<QRgb> color;  // nothing for the automatic colour
    QString fontName;
};

struct RtfParagraph {
    Qt::Alignment alignment = Qt::AlignLeft;
    std::vector<RtfRun> runs;
    int spaceBefore = 0;  // twips (\sb)
    int spaceAfter = 0;   // twips (\sa)
    bool ended = false;   // closed by \par (a line break follows it)
    QString text() const;
};

struct RtfDocument {
    std::vector<RtfParagraph> paragraphs;
    // The text with "\n" after each ended paragraph.
    QString plainText() const;
};

// Never fails: damaged input gives whatever could be read before and around the damage.
RtfDocument ReadRtf(std::string_view bytes);

// Inserts at the cursor: the first paragraph continues the cursor's block.
void InsertRtf(QTextCursor& cursor, const RtfDocument& document);
