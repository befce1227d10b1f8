/*
 * Keeps the text and settings of an input field in the control and mirrors them into a Qt line
 * edit. The setters store a value and hand it to the editor if there is one; CreateWidget applies
 * the stored values when the editor is made later. In the other direction, typing reaches
 * UserEdited, which updates text_ and sends "textchanged"; an Escape that empties the field ends
 * in the same function. Colours, font and margins reach the editor through ApplyLook, which has to
 * run again when one of them changes.
 */
#include "ui/toolkit/CEditUI.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/control_accessibility.h"
#include "ui/toolkit/control_widgets.h"
#include "ui/toolkit/keyboard_focus.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include <functional>

namespace {

// The control's background and border go under the line edit's own drawing of the text.
class EditWidget : public QLineEdit {
public:
    std::function<bool()> onEscape;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // Plain Escape is offered to the control first. When onEscape gives false, the key takes
        // Qt's usual way.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && onEscape &&
            onEscape()) {
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent* event) override {
        if (CControlUI* control = ControlOfWidget(this)) {
            // This painter has to be gone before QLineEdit::paintEvent opens its own, since Qt
            // allows one active painter on a widget at a time; the inner scope ends it.
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            control->DoPaint(painter, rect());
        }
        QLineEdit::paintEvent(event);
    }
    // The border shows where the focus is.
    void focusInEvent(QFocusEvent* event) override {
        NoteFocusIn(this, event->reason());
        QLineEdit::focusInEvent(event);
        update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QLineEdit::focusOutEvent(event);
        update();
    }
};

QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QWidget* CEditUI::CreateWidget() {
    auto* editor = new EditWidget();
    editor->setFrame(false);
    editor->setAttribute(Qt::WA_MacShowFocusRect, false);
    editor->setMaxLength(maxChar_);
    editor->setReadOnly(readOnly_);
    editor->setEchoMode(password_ ? QLineEdit::Password : QLineEdit::Normal);
    editor->setText(toQString(text_));
    editor->setPlaceholderText(toQString(promptText_));
    // Through the widget's binding: the widget may outlive the control by a moment.
    editor->onEscape = [editor] {
        auto* edit = dynamic_cast<CEditUI*>(ControlOfWidget(editor));
        return edit != nullptr && edit->EscapePressed();
    };
    if (numberOnly_) {
        // The star lets the empty text pass too, so the user can delete the last digit.
        editor->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), editor));
    }
    ApplyLook(*editor);
    // textEdited fires for the user's changes and not for setText, so SetText does not send
    // "textchanged".
    QObject::connect(editor, &QLineEdit::textEdited, editor,
                     [this](const QString& text) { UserEdited(text); });
    return editor;
}

// Null as long as there is no widget, which the setters test for. The cast holds because
// CreateWidget makes a line edit and nothing else.
QLineEdit* CEditUI::Editor() const {
    return static_cast<QLineEdit*>(widget_.data());
}

void CEditUI::ApplyLook(QLineEdit& editor) {
    QPalette palette = editor.palette();
    palette.setColor(QPalette::Text, QColor::fromRgba(CurrentTextColor()));
    // A filled base would cover the background that paintEvent has drawn underneath.
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Highlight, QColor(0x3D, 0x7B, 0xF7));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    // 0 stands for no colour given and leaves the palette's own placeholder colour.
    if (promptTextColor_ != 0) {
        palette.setColor(QPalette::PlaceholderText, QColor::fromRgba(promptTextColor_));
    }
    editor.setPalette(palette);
    if (GetManager() != nullptr) {
        editor.setFont(GetManager()->GetFont(font_));
    }
    editor.setTextMargins(textPadding_);
    editor.setAlignment(Qt::Alignment(align_));
}

void CEditUI::UserEdited(const QString& text) {
    text_ = text.toStdString();
    if (GetManager() != nullptr) {
        GetManager()->SendNotify(this, "textchanged");
    }
}

bool CEditUI::EscapePressed() {
    QLineEdit* editor = Editor();
    if (!escapeClears_ || readOnly_ || editor == nullptr || editor->text().isEmpty()) {
        return false;
    }
    // clear() does not emit textEdited, so the change is reported by hand; without that, text_
    // would keep the old text and no "textchanged" would go out.
    editor->clear();
    UserEdited(QString());
    return true;
}

void CEditUI::SetText(std::string_view text) {
    ReplaceLayoutText("text", text);
    // Cut as a QString, so the limit counts UTF-16 units and not UTF-8 bytes: with a limit of 2,
    // "设置项" becomes "设置", which is six bytes in text_.
    QString cut = toQString(text);
    if (cut.size() > maxChar_) {
        cut.truncate(maxChar_);
    }
    text_ = cut.toStdString();
    if (QLineEdit* editor = Editor()) {
        editor->setText(cut);
    }
}

void CEditUI::SetMaxChar(int maxChar) {
    maxChar_ = maxChar > 0 ? maxChar : 255;
    if (QLineEdit* editor = Editor()) {
        editor->setMaxLength(maxChar_);
    }
    // Runs the stored text through the cut again: "12345" with a new limit of 3 becomes "123".
    SetText(text_);
}

void CEditUI::SetNumberOnly(bool numberOnly) {
    numberOnly_ = numberOnly;
    if (QLineEdit* editor = Editor()) {
        editor->setValidator(
            numberOnly ? new QRegularExpressionValidator(QRegularExpression("[0-9]*"), editor) : nullptr);
    }
}

void CEditUI::SetPromptText(std::string_view text) {
    ReplaceLayoutText("prompttext", text);
    promptText_ = std::string(text);
    if (QLineEdit* editor = Editor()) {
        editor->setPlaceholderText(toQString(promptText_));
    }
    AccessibleNameChanged(*this);
}

void CEditUI::SetPassword(bool password) {
    password_ = password;
    if (QLineEdit* editor = Editor()) {
        editor->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    }
}

void CEditUI::SetEnabled(bool enabled) {
    // The base comes first: ApplyLook reads CurrentTextColor, which depends on whether the control
    // is enabled.
    CLabelUI::SetEnabled(enabled);
    if (QLineEdit* editor = Editor()) {
        ApplyLook(*editor);
    }
}

void CEditUI::SetReadOnly(bool readOnly) {
    readOnly_ = readOnly;
    if (QLineEdit* editor = Editor()) {
        editor->setReadOnly(readOnly);
    }
}

std::uint32_t CEditUI::CurrentBorderColor() const {
    if (focusBorderColor_ != 0 && widget_ && widget_->hasFocus()) {
        return focusBorderColor_;
    }
    return CLabelUI::CurrentBorderColor();
}

void CEditUI::SetAttribute(std::string_view name, std::string_view value) {
    using namespace ui_attr;
    if (name == "maxchar") {
        SetMaxChar(ParseInt(value));
    } else if (name == "numberonly") {
        SetNumberOnly(ParseBool(value));
    } else if (name == "readonly") {
        SetReadOnly(ParseBool(value));
    } else if (name == "focusbordercolor") {
        focusBorderColor_ = ParseColor(value);
    } else if (name == "prompttext") {
        SetPromptText(value);
    } else if (name == "escapeclears") {
        SetEscapeClears(ParseBool(value));
    } else if (name == "password") {
        SetPassword(ParseBool(value));
    } else {
        if (name == "prompttextcolor") {
            promptTextColor_ = ParseColor(value);
        } else {
            CLabelUI::SetAttribute(name, value);
        }
        // The base stores what it is given in its own fields; the editor sees a new font, colour,
        // padding or alignment after this copy.
        if (QLineEdit* editor = Editor()) {
            ApplyLook(*editor);
        }
    }
}
