#pragma once

#include "ui/toolkit/CLabelUI.h"

class QLineEdit;

// A one-line text field over Qt's line edit, drawn with the control's background and border (the
// border in "focusbordercolor" while it has the focus). "numberonly" takes the digits 0 to 9 only,
// "maxchar" caps the length in characters; every change the user makes sends "textchanged". The text
// lives in the control, so it can be set and read before the field was ever shown. "prompttext" is
// shown in "prompttextcolor" while the field is empty. With "escapeclears", Escape in a field that holds
// text empties it (a change the user made); in an empty field, Escape goes on to the window as it
// always does. A "password" field shows dots for what it holds, and its text is never read out. A field
// that is not enabled draws its text in "disabledtextcolor".
class CEditUI : public CLabelUI {
public:
    std::string_view GetClass() const override { return "EditUI"; }
    bool IsKindOf(std::string_view kind) const override { return kind == "Edit" || CLabelUI::IsKindOf(kind); }

    // Set from the program: cut to the maximum length, not filtered.
    void SetText(std::string_view text) override;
    int GetMaxChar() const { return maxChar_; }
    void SetMaxChar(int maxChar);
    bool IsNumberOnly() const { return numberOnly_; }
    void SetNumberOnly(bool numberOnly);
    bool IsReadOnly() const { return readOnly_; }
    void SetReadOnly(bool readOnly);
    const std::string& GetPromptText() const { return promptText_; }
    void SetPromptText(std::string_view text);
    bool IsEscapeClears() const { return escapeClears_; }
    void SetEscapeClears(bool clears) { escapeClears_ = clears; }
    bool IsPassword() const { return password_; }
    void SetPassword(bool password);
    void SetEnabled(bool enabled = true) override;

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    QWidget* CreateWidget() override;
    void PaintText(QPainter&, const QRect&) override {}
    std::uint32_t CurrentBorderColor() const override;

private:
    QLineEdit* Editor() const;
    void ApplyLook(QLineEdit& editor);
    void UserEdited(const QString& text);
    // Escape pressed in the field; true when it emptied the field and so took the key.
    bool EscapePressed();

    int maxChar_ = 255;
    bool numberOnly_ = false;
    bool readOnly_ = false;
    bool escapeClears_ = false;
    bool password_ = false;
    std::string promptText_;
    std::uint32_t promptTextColor_ = 0;
    std::uint32_t focusBorderColor_ = 0;
};
