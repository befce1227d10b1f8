/*
 * Reads RTF into paragraphs of formatted runs and writes such a document into a text cursor. The
 * reader makes one pass over the input: braces save and restore the formatting state, control
 * words change it, and text bytes collect until something forces them to be decoded. Decoding
 * depends on the current font, so collected bytes must be flushed before the character formatting
 * or the group changes. Runs gather in the current paragraph, which moves to the document at each
 * paragraph end.
 */
#include "ui/toolkit/rtf_reader.h"

#include <QStringDecoder>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>

namespace {

// Where the characters of the current group go: into the document, into one of the two tables, or
// nowhere.
enum class Destination { Text, FontTable, ColorTable, Skip };

// Everything a group can change and its closing brace undoes. Sizes are in half points, so 24 is
// 12 points; font index -1 matches no table entry until a font is chosen.
struct State {
    Destination destination = Destination::Text;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    int halfPoints = 24;
    int colorIndex = 0;
    int fontIndex = -1;
    int unicodeSkip = 1;
    Qt::Alignment alignment = Qt::AlignLeft;
    int spaceBefore = 0;
    int spaceAfter = 0;
};

// Charset 1 has no codec of its own and so leads to the document's code page.
struct Font {
    QString name;
    int charset = 1;
};

// A null result tells Decode to use the document's code page instead.
const char* codecForCharset(int charset) {
    switch (charset) {
        case 0:
            return "windows-1252";
        case 128:
            return "Shift_JIS";
        case 129:
            return "EUC-KR";
        case 134:
            return "GB18030";
        case 136:
            return "Big5";
        case 204:
            return "windows-1251";
        default:
            return nullptr;
    }
}

const char* codecForCodePage(int codePage) {
    switch (codePage) {
        case 936:
            return "GB18030";
        case 950:
            return "Big5";
        case 932:
            return "Shift_JIS";
        case 949:
            return "EUC-KR";
        case 1251:
            return "windows-1251";
        case 65001:
            return "UTF-8";
        default:
            return "windows-1252";
    }
}

// Words that make their group's content disappear; only membership is asked for. The transparent
// comparison lets a string_view be looked up without building a string.
const std::map<std::string, Destination, std::less<>>& skippedDestinations() {
    static const std::map<std::string, Destination, std::less<>> table = {
        {"stylesheet", Destination::Skip},
        {"info", Destination::Skip},
        {"pict", Destination::Skip},
        {"object", Destination::Skip},
        {"header", Destination::Skip},
        {"footer", Destination::Skip},
        {"headerl", Destination::Skip},
        {"headerr", Destination::Skip},
        {"footerl", Destination::Skip},
        {"footerr", Destination::Skip},
        {"footnote", Destination::Skip},
        {"listtable", Destination::Skip},
        {"listoverridetable", Destination::Skip},
        {"rsidtbl", Destination::Skip},
        {"generator", Destination::Skip},
        {"fldinst", Destination::Skip},
        {"themedata", Destination::Skip},
        {"colorschememapping", Destination::Skip},
        {"latentstyles", Destination::Skip},
        {"datastore", Destination::Skip},
        {"xmlnstbl", Destination::Skip},
        {"pntext", Destination::Skip},
    };
    return table;
}

// A reader serves a single document: Read moves the result out, and the input must stay alive
// until it returns.
class Reader {
public:
    explicit Reader(std::string_view input) : in_(input) {}

    RtfDocument Read() {
        while (pos_ < in_.size()) {
            const char c = in_[pos_++];
            if (c == '{') {
                // The collected bytes belong to the formatting outside the new group, so they are
                // decoded before it can change.
                FlushBytes();
                // A copy is saved and state_ goes on unchanged, so an inner group inherits its
                // parent's formatting and destination.
                stack_.push_back(state_);
                groupStart_ = true;
                continue;
            }
            if (c == '}') {
                FlushBytes();
                // The characters that stand in for a \uN end with its group, however many were due.
                pendingSkip_ = 0;
                EndGroup();
                continue;
            }
            if (c == '\\') {
                ControlWord();
                // Cleared only after the control word has run, because Symbol needs to know
                // whether '\*' came directly after the brace.
                groupStart_ = false;
                continue;
            }
            groupStart_ = false;
            // Line breaks in the source only wrap the file and are not text; paragraphs end by
            // control words.
            if (c == '\r' || c == '\n') {
                continue;
            }
            if (c == '\t') {
                if (!SkipsFallback()) {
                    Emit(QStringLiteral("\t"));
                }
                continue;
            }
            Byte(static_cast<unsigned char>(c));
        }
        FlushBytes();
        // Text after the last paragraph mark is kept as a paragraph whose `ended` stays false.
        if (!current_.runs.empty()) {
            document_.paragraphs.push_back(std::move(current_));
        }
        return std::move(document_);
    }

private:
    void EndGroup() {
        // Stores a font whose entry ends with the brace instead of ';'. This comes before the
        // state is restored, while the destination is still the font table.
        if (state_.destination == Destination::FontTable && !fontName_.isEmpty()) {
            StoreFont();
        }
        // A surplus closing brace leaves the state as it is, and reading goes on.
        if (stack_.empty()) {
            return;
        }
        state_ = stack_.back();
        stack_.pop_back();
    }

    // Whether the next character of the text is one of those that stand in for the last \uN, for a
    // reader without Unicode: it is then passed over. A control word or symbol counts as one character.
    bool SkipsFallback() {
        if (pendingSkip_ <= 0 || state_.destination != Destination::Text) {
            return false;
        }
        --pendingSkip_;
        return true;
    }

    // Starts just after the backslash and consumes a symbol, or letters with an optional signed
    // number: "\fs28 Hi" gives the word "fs" with 28 and leaves "Hi" as text.
    void ControlWord() {
        if (pos_ >= in_.size()) {
            return;
        }
        const char c = in_[pos_];
        if (!std::isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            // The hex digits have to be consumed even when the character is passed over. Counting
            // it off here would leave them behind as text.
            if (c == '\'' && pendingSkip_ > 0 && state_.destination == Destination::Text) {
                // \'hh is one character: RawByte passes it over.
                Symbol(c);
            } else if (!SkipsFallback()) {
                Symbol(c);
            }
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < in_.size() && std::isalpha(static_cast<unsigned char>(in_[pos_]))) {
            ++pos_;
        }
        const std::string_view word = in_.substr(start, pos_ - start);
        bool hasParam = false;
        long param = 0;
        bool negative = false;
        if (pos_ < in_.size() && in_[pos_] == '-') {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) {
            hasParam = true;
            // Further digits are consumed but not added, so the value never exceeds 999999999 and
            // fits an int.
            if (param < 100000000) {
                param = param * 10 + (in_[pos_] - '0');
            }
            ++pos_;
        }
        if (negative) {
            param = -param;
        }
        // One blank ends the control word and is not text; a second one would be.
        if (pos_ < in_.size() && in_[pos_] == ' ') {
            ++pos_;
        }
        // Asked only once the whole word and its number are read, so a word that is passed over
        // leaves nothing behind.
        if (!SkipsFallback()) {
            Word(word, hasParam, param);
        }
    }

    void Symbol(char c) {
        switch (c) {
            case '\\':
            case '{':
            case '}':
                // An escaped brace or backslash is ordinary text and takes the same path as an
                // unescaped character.
                Byte(static_cast<unsigned char>(c));
                break;
            case '~':
                // A non-breaking space; the next case gives a non-breaking hyphen, and the
                // optional hyphen after it is dropped.
                Emit(QString(QChar(0x00A0)));
                break;
            case '_':
                Emit(QString(QChar(0x2011)));
                break;
            case '-':
                break;
            case '*':
                // Marks a group a reader may ignore. Groups nested in it inherit the Skip
                // destination through the copied state.
                if (groupStart_) {
                    state_.destination = Destination::Skip;
                }
                break;
            case '\'': {
                if (pos_ + 2 <= in_.size()) {
                    const std::string hex(in_.substr(pos_, 2));
                    pos_ += 2;
                    char* end = nullptr;
                    const long value = std::strtol(hex.c_str(), &end, 16);
                    // Both characters must have been converted: "e9" gives byte 233, while "4g"
                    // gives nothing, although both its characters are consumed.
                    if (end == hex.c_str() + 2) {
                        RawByte(static_cast<unsigned char>(value), true);
                    }
                }
                break;
            }
            case '\r':
            case '\n':
                Word("par", false, 0);
                break;
            default:
                break;
        }
    }

    // Applies one control word. Words that switch the destination are tested first, then those of
    // the two tables, so "f" starts an entry inside the font table but selects a font in the text.
    void Word(std::string_view word, bool hasParam, long param) {
        // A switch without a number turns on, as does any number but 0: "\b" and "\b1" set bold,
        // "\b0" ends it.
        const bool on = !hasParam || param != 0;
        if (word == "fonttbl") {
            state_.destination = Destination::FontTable;
        } else if (word == "colortbl") {
            state_.destination = Destination::ColorTable;
            colors_.clear();
            color_ = {};
        } else if (skippedDestinations().count(word) != 0) {
            state_.destination = Destination::Skip;
        } else if (state_.destination == Destination::ColorTable) {
            if (word == "red")
                color_.r = static_cast<int>(param);
            if (word == "green")
                color_.g = static_cast<int>(param);
            if (word == "blue")
                color_.b = static_cast<int>(param);
            // An entry without components stays unset, meaning no explicit colour: in
            // "{\colortbl;\red255\green0\blue0;}" entry 0 is unset and entry 1 is red.
            color_.set = true;
        } else if (state_.destination == Destination::FontTable) {
            if (word == "f") {
                fontIndex_ = static_cast<int>(param);
                fontCharset_ = 1;
                fontName_.clear();
            } else if (word == "fcharset") {
                fontCharset_ = static_cast<int>(param);
            }
        } else if (word == "ansicpg") {
            codePage_ = static_cast<int>(param);
        } else if (word == "par" || word == "sect" || word == "page") {
            FlushBytes();
            // A paragraph mark inside a table or skipped group must not end a paragraph of the
            // document.
            if (state_.destination == Destination::Text) {
                TakeParagraphFormat();
                current_.ended = true;
                document_.paragraphs.push_back(std::move(current_));
                // Starts from a fresh object because the old one has been moved from; its format
                // is filled in by its own text or end.
                current_ = RtfParagraph{};
            }
        } else if (word == "line") {
            // A line separator breaks the line without starting a new paragraph.
            Emit(QString(QChar(QChar::LineSeparator)));
        } else if (word == "tab") {
            Emit(QStringLiteral("\t"));
        } else if (word == "b") {
            // In "a\b b" the first letter is still waiting here; without the flush it would come
            // out bold. The other character formatting words flush for the same reason.
            FlushBytes();
            state_.bold = on;
        } else if (word == "i") {
            FlushBytes();
            state_.italic = on;
        } else if (word == "ul") {
            FlushBytes();
            state_.underline = on;
        } else if (word == "ulnone") {
            FlushBytes();
            state_.underline = false;
        } else if (word == "fs") {
            FlushBytes();
            // A missing, zero or negative size falls back to 12 points.
            state_.halfPoints = hasParam && param > 0 ? static_cast<int>(param) : 24;
        } else if (word == "cf") {
            FlushBytes();
            state_.colorIndex = static_cast<int>(param);
        } else if (word == "f") {
            FlushBytes();
            state_.fontIndex = static_cast<int>(param);
        } else if (word == "plain") {
            FlushBytes();
            state_.bold = state_.italic = state_.underline = false;
            state_.halfPoints = 24;
            state_.colorIndex = 0;
        } else if (word == "pard") {
            // Paragraph words need no flush: runs carry no paragraph format, which is taken when
            // text is appended or the paragraph ends.
            state_.alignment = Qt::AlignLeft;
            state_.spaceBefore = 0;
            state_.spaceAfter = 0;
        } else if (word == "sb") {
            // Spacing is in twips and held between 0 and 20000, the latter about 1333 pixels once
            // inserted.
            state_.spaceBefore = std::max(0L, std::min(param, 20000L));
        } else if (word == "sa") {
            state_.spaceAfter = std::max(0L, std::min(param, 20000L));
        } else if (word == "ql") {
            state_.alignment = Qt::AlignLeft;
        } else if (word == "qc") {
            state_.alignment = Qt::AlignHCenter;
        } else if (word == "qr") {
            state_.alignment = Qt::AlignRight;
        } else if (word == "qj") {
            state_.alignment = Qt::AlignJustify;
        } else if (word == "uc") {
            state_.unicodeSkip = hasParam && param >= 0 ? static_cast<int>(param) : 1;
        } else if (word == "u") {
            FlushBytes();
            long code = param;
            if (code < 0) {
                code += 65536;
            }
            Emit(QString(QChar(static_cast<char16_t>(code & 0xFFFF))));
            pendingSkip_ = state_.unicodeSkip;
        } else if (word == "emdash") {
            Emit(QString(QChar(0x2014)));
        } else if (word == "endash") {
            Emit(QString(QChar(0x2013)));
        } else if (word == "bullet") {
            Emit(QString(QChar(0x2022)));
        } else if (word == "lquote") {
            Emit(QString(QChar(0x2018)));
        } else if (word == "rquote") {
            Emit(QString(QChar(0x2019)));
        } else if (word == "ldblquote") {
            Emit(QString(QChar(0x201C)));
        } else if (word == "rdblquote") {
            Emit(QString(QChar(0x201D)));
        }
    }

    // A literal character of the input: ';' ends an entry of the font and colour tables.
    void Byte(unsigned char c) {
        if (state_.destination == Destination::ColorTable && c == ';') {
            // Unset entries are stored too, so that positions in the list match the numbers used
            // by "\cf".
            colors_.push_back(color_);
            color_ = {};
            return;
        }
        if (state_.destination == Destination::FontTable && c == ';') {
            StoreFont();
            return;
        }
        RawByte(c, false);
    }

    // One byte of text, literal or written as \'hh.
    void RawByte(unsigned char c, bool fromHex) {
        if (state_.destination == Destination::FontTable) {
            fontBytes_ += static_cast<char>(c);
            // The whole name is decoded again with each byte, because one byte of a double-byte
            // character means nothing alone.
            fontName_ = Decode(fontBytes_, fontCharset_);
            return;
        }
        if (state_.destination != Destination::Text) {
            return;
        }
        if (pendingSkip_ > 0) {
            --pendingSkip_;
            return;
        }
        // Literal and hex bytes are decoded by different rules in FlushBytes, so a batch never
        // mixes them.
        if (fromHex != bytesFromHex_ && !bytes_.empty()) {
            FlushBytes();
        }
        bytesFromHex_ = fromHex;
        bytes_ += static_cast<char>(c);
    }

    // A paragraph takes the formatting in force at its last text or at its end.
    void TakeParagraphFormat() {
        current_.alignment = state_.alignment;
        current_.spaceBefore = state_.spaceBefore;
        current_.spaceAfter = state_.spaceAfter;
    }

    void StoreFont() {
        // An index of -1 means no font number has been read, so there is nothing to file the name
        // under; a repeated number replaces the earlier entry.
        if (fontIndex_ >= 0) {
            fonts_[fontIndex_] = Font{fontName_.trimmed(), fontCharset_};
        }
        fontName_.clear();
        fontBytes_.clear();
    }

    // The font's charset decides first, then the document's code page: charset 1 with code page
    // 1251 uses windows-1251. If Qt does not offer that codec, each byte is read as Latin-1.
    QString Decode(const std::string& bytes, int charset) const {
        const char* codec = codecForCharset(charset);
        if (codec == nullptr) {
            codec = codecForCodePage(codePage_);
        }
        QStringDecoder decoder(codec);
        if (!decoder.isValid()) {
            return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
        }
        return decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    }

    // Turns the collected bytes into text under the current state, so it has to run before that
    // state changes.
    void FlushBytes() {
        if (bytes_.empty()) {
            return;
        }
        const auto font = fonts_.find(state_.fontIndex);
        // A font not in the table counts as charset 1, which leads to the document's code page.
        const int charset = font == fonts_.end() ? 1 : font->second.charset;
        std::string bytes;
        bytes.swap(bytes_);
        const bool fromHex = std::exchange(bytesFromHex_, false);
        // RTF is 7-bit, but a hand-written document may carry UTF-8 as it is: such text is kept.
        if (!fromHex) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString decoded =
                utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            // Literal bytes that are not valid UTF-8 fall through to the font's codec, which hex
            // bytes use directly.
            if (!utf8.hasError()) {
                Append(decoded);
                return;
            }
        }
        Append(Decode(bytes, charset));
    }

    // Flushing first keeps the order: bytes read before this character must come before it in the
    // document.
    void Emit(const QString& text) {
        FlushBytes();
        Append(text);
    }

    // Adds text to the current paragraph, the one place where runs are made. Text of tables and
    // skipped groups is dropped here.
    void Append(const QString& text) {
        if (state_.destination != Destination::Text || text.isEmpty()) {
            return;
        }
        RtfRun run;
        run.bold = state_.bold;
        run.italic = state_.italic;
        run.underline = state_.underline;
        run.halfPoints = state_.halfPoints;
        // Index 0 and indexes beyond the table leave the run without a colour of its own.
        if (state_.colorIndex > 0 && state_.colorIndex < static_cast<int>(colors_.size())) {
            const ColorEntry& entry = colors_[static_cast<std::size_t>(state_.colorIndex)];
            if (entry.set) {
                run.color = qRgb(entry.r, entry.g, entry.b);
            }
        }
        if (const auto font = fonts_.find(state_.fontIndex); font != fonts_.end()) {
            run.fontName = font->second.name;
        }
        if (!current_.runs.empty()) {
            RtfRun& last = current_.runs.back();
            // Text with the same formatting extends the last run, so "Hel\'6co" ends up as a
            // single run "Hello" despite being flushed in three pieces.
            if (last.bold == run.bold && last.italic == run.italic && last.underline == run.underline &&
                last.halfPoints == run.halfPoints && last.color == run.color &&
                last.fontName == run.fontName) {
                last.text += text;
                TakeParagraphFormat();
                return;
            }
        }
        run.text = text;
        current_.runs.push_back(std::move(run));
        TakeParagraphFormat();
    }

    // One colour table entry; `set` tells an explicit black from an entry that names no colour.
    struct ColorEntry {
        int r = 0;
        int g = 0;
        int b = 0;
        bool set = false;
    };

    std::string_view in_;
    std::size_t pos_ = 0;
    bool groupStart_ = false;
    State state_;
    // One saved state for each group still open.
    std::vector<State> stack_;
    // Text bytes not yet decoded; they are all literal or all from hex escapes, as bytesFromHex_
    // tells.
    std::string bytes_;
    bool bytesFromHex_ = false;
    int pendingSkip_ = 0;
    int codePage_ = 1252;
    std::map<int, Font> fonts_;
    // The font entry being read; it enters fonts_ at its ';' or at the end of its group.
    int fontIndex_ = -1;
    int fontCharset_ = 1;
    std::string fontBytes_;
    QString fontName_;
    std::vector<ColorEntry> colors_;
    ColorEntry color_;
    RtfParagraph current_;
    RtfDocument document_;
};

}  // namespace

QString RtfParagraph::text() const {
    QString out;
    for (const RtfRun& run : runs) {
        out += run.text;
    }
    return out;
}

QString RtfDocument::plainText() const {
    QString out;
    for (const RtfParagraph& paragraph : paragraphs) {
        out += paragraph.text();
        // A last paragraph without an end mark adds no line feed, so "a\par b" gives "a\nb".
        if (paragraph.ended) {
            out += QLatin1Char('\n');
        }
    }
    return out;
}

RtfDocument ReadRtf(std::string_view bytes) {
    return Reader(bytes).Read();
}

// Inserts at the cursor, whose current block becomes the first paragraph. The edit block makes the
// whole insertion one undo step.
void InsertRtf(QTextCursor& cursor, const RtfDocument& document) {
    cursor.beginEditBlock();
    for (const RtfParagraph& paragraph : document.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(paragraph.alignment);
        // Twips to pixels at 96 dots per inch.
        block.setTopMargin(paragraph.spaceBefore / 15.0);
        block.setBottomMargin(paragraph.spaceAfter / 15.0);
        // Merging changes alignment and the two margins and leaves the block's other properties as
        // they are.
        cursor.mergeBlockFormat(block);
        for (const RtfRun& run : paragraph.runs) {
            QTextCharFormat format;
            // Normal weight is set explicitly so that a plain run does not depend on formatting
            // around the cursor.
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            format.setFontUnderline(run.underline);
            if (run.halfPoints > 0) {
                format.setFontPointSize(run.halfPoints / 2.0);
            }
            if (run.color) {
                format.setForeground(QColor::fromRgb(*run.color));
            }
            cursor.insertText(run.text, format);
        }
        if (paragraph.ended) {
            // Opens the block that the next paragraph will format; a document that ends with a
            // paragraph mark therefore leaves an empty block at the end.
            cursor.insertBlock();
        }
    }
    cursor.endEditBlock();
}
