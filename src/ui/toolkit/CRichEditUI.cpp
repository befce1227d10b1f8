/*
 * Wraps a QTextEdit as a toolkit control: the control paints the background, the editor paints the
 * text on top. Settings such as colour, font, inset and read-only are kept in members, so they can
 * arrive before the widget exists; CreateWidget applies them, and later changes go to the live
 * editor. Text and selection calls work on the editor's document through QTextCursor copies.
 * Inserting text keeps the scroll position where the reader left it.
 */
#include "ui/toolkit/CRichEditUI.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/control_widgets.h"
#include "ui/toolkit/rtf_reader.h"

#include <QPainter>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>

namespace {

// The control's background and border are painted under the editor's transparent viewport.
class RichEditWidget : public QTextEdit {
protected:
    void paintEvent(QPaintEvent* event) override {
        // The control must paint first, or it would cover the text. The painter's scope ends
        // before the base call, because QTextEdit opens its own painter on the same viewport.
        if (CControlUI* control = ControlOfWidget(this)) {
            QPainter painter(viewport());
            painter.setRenderHint(QPainter::Antialiasing);
            control->DoPaint(painter, viewport()->rect());
        }
        QTextEdit::paintEvent(event);
    }
    // Qt scrolls to the cursor when an editor is first shown; a document loaded before that is read
    // from where the view was, its top.
    void showEvent(QShowEvent* event) override {
        const int position = verticalScrollBar()->value();
        QTextEdit::showEvent(event);
        verticalScrollBar()->setValue(position);
    }
};

}  // namespace

QWidget* CRichEditUI::CreateWidget() {
    auto* editor = new RichEditWidget();
    editor->setFrameShape(QFrame::NoFrame);
    editor->setAcceptRichText(true);
    editor->setReadOnly(readOnly_);
    // Has to follow setReadOnly, which picks interaction flags of its own and would replace these.
    editor->setTextInteractionFlags(readOnly_ ? Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard
                                              : Qt::TextEditorInteraction);
    editor->viewport()->setAutoFillBackground(false);
    editor->setAttribute(Qt::WA_NoSystemBackground);
    editor->verticalScrollBar()->setStyleSheet(
        "QScrollBar:vertical { background: transparent; width: 8px; margin: 2px; }"
        "QScrollBar::handle:vertical { background: #44464E; border-radius: 2px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }");
    // Takes the new editor directly, because ApplyLook works on widget_, which this method does
    // not fill.
    ApplyLookTo(*editor);
    return editor;
}

// The static cast relies on CreateWidget making a QTextEdit. ApplyLook and SetReadOnly read
// widget_ instead, so that they can do nothing when there is no widget.
QTextEdit* CRichEditUI::Editor() const {
    return static_cast<QTextEdit*>(const_cast<CRichEditUI*>(this)->GetWidget());
}

void CRichEditUI::ApplyLook() {
    // Without a widget yet, the look is applied when the widget is made.
    if (auto* editor = static_cast<QTextEdit*>(widget_.data())) {
        ApplyLookTo(*editor);
    }
}

void CRichEditUI::ApplyLookTo(QTextEdit& editor) {
    QPalette palette = editor.palette();
    // A textColor_ of 0 counts as unset: the manager's default is used then, or a fixed light grey
    // without a manager.
    const std::uint32_t color =
        textColor_ != 0 ? textColor_
                        : (GetManager() != nullptr ? GetManager()->GetDefaultTextColor() : 0xFFE8E8EA);
    palette.setColor(QPalette::Text, QColor::fromRgba(color));
    // A transparent base lets the background drawn by DoPaint show through.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, QColor(0x3D, 0x7B, 0xF7));
    editor.setPalette(palette);
    if (GetManager() != nullptr) {
        editor.document()->setDefaultFont(GetManager()->GetFont(font_));
    }
    // A QTextDocument has one margin for all four sides, so the largest inset wins: 4, 10, 4, 4
    // gives 10 all round.
    editor.document()->setDocumentMargin(
        std::max({inset_.left(), inset_.top(), inset_.right(), inset_.bottom()}));
}

std::string CRichEditUI::GetText() const {
    return Editor()->toPlainText().toStdString();
}

void CRichEditUI::SetText(std::string_view text) {
    // Reads colour and font again, so a manager set after the widget was made still counts.
    ApplyLook();
    Editor()->setPlainText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
}

long CRichEditUI::GetTextLength() const {
    // Qt counts the final paragraph separator too: an empty document has a count of 1 and so a
    // length of 0.
    return static_cast<long>(Editor()->document()->characterCount() - 1);
}

void CRichEditUI::SetSel(long start, long end) {
    QTextEdit* editor = Editor();
    const long length = GetTextLength();
    QTextCursor cursor(editor->document());
    // The first call places the anchor and the second drags the cursor, so end may lie before
    // start; GetSel still returns the two in ascending order. Negative positions become 0, so (0,
    // -1) selects nothing rather than everything.
    cursor.setPosition(static_cast<int>(std::clamp(start, 0L, length)));
    cursor.setPosition(static_cast<int>(std::clamp(end, 0L, length)), QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

void CRichEditUI::GetSel(long& start, long& end) const {
    const QTextCursor cursor = Editor()->textCursor();
    start = cursor.selectionStart();
    end = cursor.selectionEnd();
}

void CRichEditUI::ReplaceSel(std::string_view text) {
    ApplyLook();
    // textCursor returns a copy. insertText replaces its selection and moves it behind the new
    // text, and the editor takes over that position only through KeepViewWhileSelecting.
    QTextCursor cursor = Editor()->textCursor();
    cursor.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
    KeepViewWhileSelecting(cursor);
}

void CRichEditUI::ReplaceSelWithRtf(const RtfDocument& document) {
    ApplyLook();
    QTextCursor cursor = Editor()->textCursor();
    // InsertRtf starts from a plain insertion point, with the old selection already gone.
    cursor.removeSelectedText();
    InsertRtf(cursor, document);
    KeepViewWhileSelecting(cursor);
}

void CRichEditUI::KeepViewWhileSelecting(const QTextCursor& cursor) {
    // A document appended below what the reader sees must not scroll the view to its end.
    QScrollBar* bar = Editor()->verticalScrollBar();
    // setTextCursor scrolls until the cursor is visible, so the old position is put back
    // afterwards. If the text has become shorter, the bar stops at its new maximum.
    const int position = bar->value();
    Editor()->setTextCursor(cursor);
    bar->setValue(position);
}

void CRichEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    // Without a widget only the member changes, and CreateWidget reads it later.
    if (auto* editor = static_cast<QTextEdit*>(widget_.data())) {
        editor->setReadOnly(readOnly);
    }
}

void CRichEditUI::SetAttribute(std::string_view name, std::string_view value) {
    using namespace ui_attr;
    if (name == "readonly") {
        SetReadOnly(ParseBool(value));
    } else if (name == "textcolor") {
        textColor_ = ParseColor(value);
        ApplyLook();
    } else if (name == "font") {
        font_ = ParseInt(value, -1);
        ApplyLook();
    } else if (name == "inset") {
        inset_ = ParseMargins(value);
        ApplyLook();
    } else {
        CControlUI::SetAttribute(name, value);
    }
}
