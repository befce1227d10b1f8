#pragma once

#include "ui/CDialogBase.h"

#include <cstdint>
#include <string>

class CControlUI;

// The context of the messages' texts. A message is given in the language the texts are written in and
// shown in the language in force, again when it changes; a text with parts of its own (a folder, a name)
// is translated where it is put together, and shows as it is given.
inline constexpr const char* kMessageContext = "Message";

// What Escape answers: yes, or the no of the cancel and close buttons.
enum class EscapeMeans { Confirm, Cancel };

// The message dialog: a text with one button, or a yes/no question. It answers 6 (yes, confirm) or 7
// (no, cancel); unanswered, it says no by itself after 30 seconds. A text longer than the layout has
// room for makes the dialog taller, up to 15 lines and never past the screen; a longer one shows its
// beginning, ending in "…", and goes whole to the debug output.
class CMessage : public CDialogBase {
public:
    enum class Kind { Message, Prompt };

    CMessage(Kind kind, std::string text, EscapeMeans escape = EscapeMeans::Confirm);

    static constexpr UINT kLimitTimer = 1287;
    static constexpr int kLimitSeconds = 30;

protected:
    std::string_view GetWindowClassName() const override { return "UIPayView"; }
    void InitDialog() override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    void RetranslateUi() override;

private:
    std::string ShownText() const;
    void FitText();

    std::string text_;
    EscapeMeans escape_;
    CControlUI* output_ = nullptr;
    std::int64_t createdAt_;
};

// Shows `text` (UTF-8) over `owner` (0 for none) until it is dismissed; returns the end code.
// UI thread only: a job hands its messages over through its window (window_request.h).
UINT ShowMessage(const std::string& text, HWND owner);
// Asks `text` over `owner`; 6 means yes. A question whose yes loses the user something takes Escape
// for no.
UINT AskConfirm(const std::string& text, HWND owner, EscapeMeans escape = EscapeMeans::Confirm);
