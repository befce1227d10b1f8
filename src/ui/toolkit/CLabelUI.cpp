/*
 * Draws a label's text into the rectangle it is given, as plain text or, with HTML display on,
 * through a QTextDocument. Setters and named attributes fill the fields; PaintText reads them
 * afresh on each paint and keeps nothing from one paint to the next. MarkupToHtml turns the few
 * known tags into HTML and escapes the rest, so that a "<" in the text shows as itself.
 */
#include "ui/toolkit/CLabelUI.h"

#include "ui/toolkit/CPaintManagerUI.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

namespace {

struct Tag {
    const char* markup;
    const char* html;
};
// No tag is the beginning of another, so the order of the table does not matter to the search.
constexpr Tag kTags[] = {{"{b}", "<b>"}, {"{/b}", "</b>"}, {"{i}", "<i>"},  {"{/i}", "</i>"},
                         {"{u}", "<u>"}, {"{/u}", "</u>"}, {"{n}", "<br/>"}};

}  // namespace

// Ordinary bytes gather in `plain` until a tag or the end of the text: in "a{b}1<2{/b}" the pieces
// "a" and "1<2" are escaped one after the other, between the HTML of the tags. An unknown tag such
// as "{x}" stays in the text.
QString MarkupToHtml(std::string_view text) {
    QString html;
    std::string plain;
    auto flush = [&] {
        // A piece is decoded as a whole, since a letter of several UTF-8 bytes would break if
        // taken byte by byte. The tags are ASCII, so a piece never ends inside such a letter.
        html += QString::fromUtf8(plain.data(), static_cast<qsizetype>(plain.size())).toHtmlEscaped();
        plain.clear();
    };
    while (!text.empty()) {
        bool matched = false;
        for (const Tag& tag : kTags) {
            if (text.starts_with(tag.markup)) {
                flush();
                html += QString::fromLatin1(tag.html);
                text.remove_prefix(std::char_traits<char>::length(tag.markup));
                matched = true;
                break;
            }
        }
        if (!matched) {
            plain += text.front();
            text.remove_prefix(1);
        }
    }
    flush();
    return html;
}

void CLabelUI::SetTextColor(std::uint32_t argb) {
    textColor_ = argb;
    Invalidate();
}

void CLabelUI::SetFont(int index) {
    font_ = index;
    Invalidate();
}

void CLabelUI::SetShowHtml(bool show) {
    showHtml_ = show;
    Invalidate();
}

void CLabelUI::SetTextPadding(const QMargins& padding) {
    textPadding_ = padding;
    Invalidate();
}

void CLabelUI::SetAttribute(std::string_view name, std::string_view value) {
    using namespace ui_attr;
    if (name == "textcolor") {
        SetTextColor(ParseColor(value));
    } else if (name == "disabledtextcolor") {
        disabledTextColor_ = ParseColor(value);
    } else if (name == "font") {
        SetFont(ParseInt(value, -1));
    } else if (name == "showhtml") {
        SetShowHtml(ParseBool(value));
    } else if (name == "textpadding") {
        SetTextPadding(ParseMargins(value));
    } else if (name == "wordbreak" || name == "multiline") {
        wordBreak_ = ParseBool(value);
    } else if (name == "endellipsis") {
        endEllipsis_ = ParseBool(value);
    } else if (name == "align") {
        // Only the horizontal bits are replaced, so "align" and "valign" may come in either order.
        // An unknown value means left.
        align_ = (align_ & Qt::AlignVertical_Mask) | (value == "center"  ? Qt::AlignHCenter
                                                      : value == "right" ? Qt::AlignRight
                                                                         : Qt::AlignLeft);
    } else if (name == "valign") {
        // The horizontal bits stay as they were; an unknown value centres the text vertically.
        align_ = (align_ & Qt::AlignHorizontal_Mask) | (value == "top"      ? Qt::AlignTop
                                                        : value == "bottom" ? Qt::AlignBottom
                                                                            : Qt::AlignVCenter);
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// Zero means that no colour is set, so a disabled label without a colour for that state falls back
// to the ordinary one, then to the manager's default.
std::uint32_t CLabelUI::CurrentTextColor() const {
    if (!IsEnabled() && disabledTextColor_ != 0) {
        return disabledTextColor_;
    }
    if (textColor_ != 0) {
        return textColor_;
    }
    return GetManager() != nullptr ? GetManager()->GetDefaultTextColor() : 0xFFE8E8EA;
}

void CLabelUI::PaintText(QPainter& painter, const QRect& rect) {
    if (text_.empty()) {
        return;
    }
    const QRect area = rect.marginsRemoved(textPadding_);
    if (area.isEmpty()) {
        return;
    }
    const QFont font = GetManager() != nullptr ? GetManager()->GetFont(font_) : QFont();
    const QColor color = QColor::fromRgba(CurrentTextColor());
    painter.setFont(font);
    painter.setPen(color);

    if (!showHtml_) {
        const QString text = QString::fromStdString(text_);
        const int flags = align_ | (wordBreak_ ? Qt::TextWordWrap : 0);
        // Eliding yields a single line, so word wrapping takes precedence over it. The HTML form
        // below does not elide.
        if (endEllipsis_ && !wordBreak_) {
            painter.drawText(area, flags, QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
        } else {
            painter.drawText(area, flags, text);
        }
        return;
    }

    QTextDocument document;
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    QTextOption option(Qt::Alignment(align_ & Qt::AlignHorizontal_Mask));
    option.setWrapMode(wordBreak_ ? QTextOption::WordWrap : QTextOption::NoWrap);
    document.setDefaultTextOption(option);
    document.setHtml(QStringLiteral("<body>") + MarkupToHtml(text_) + QStringLiteral("</body>"));
    // The width must be set before the height is read, as wrapping decides the number of lines.
    document.setTextWidth(area.width());
    const qreal height = document.size().height();
    // The offset for the vertical alignment is worked out by hand: text 16 high, centred in an
    // area of 40, starts 12 down. Text taller than the area gets a negative offset when centred or
    // at the bottom, and the clip cuts what sticks out.
    qreal top = area.top();
    if (align_ & Qt::AlignVCenter) {
        top += (area.height() - height) / 2;
    } else if (align_ & Qt::AlignBottom) {
        top += area.height() - height;
    }
    painter.save();
    // The clip comes before the translation because `area` is in the coordinates the painter came
    // with.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.translate(area.left(), top);
    QAbstractTextDocumentLayout::PaintContext context;
    // The document layout takes its text colour from this palette, not from the painter's pen.
    context.palette.setColor(QPalette::Text, color);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}
