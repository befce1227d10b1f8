#include "ui/CMessage.h"

#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/ui_clock.h"

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

CMessage::CMessage(Kind kind, std::string text)
    : CDialogBase(kind == Kind::Prompt ? "PromptDlg.xml" : "MessageDlg.xml"),
      text_(std::move(text)),
      createdAt_(SteadyNowNanoseconds()) {}

void CMessage::InitDialog() {
    output_ = FindControl("Output");
    if (output_ != nullptr) {
        output_->SetText(text_);
    }
    SetTimer(kLimitTimer, 100);
}

void CMessage::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (ui_attr::IEquals(name, "closebtn") || ui_attr::IEquals(name, "cancel_btn")) {
        Close(IDNO);
    } else if (ui_attr::IEquals(name, "confirm_btn")) {
        Close(IDYES);
    }
}

LRESULT CMessage::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& handled) {
    handled = false;
    if (uMsg == WM_TIMER && wParam == kLimitTimer) {
        handled = true;
        const std::int64_t seconds = (SteadyNowNanoseconds() - createdAt_) / kNanosecondsPerSecond;
        if (seconds > kLimitSeconds) {
            KillTimer(kLimitTimer);
            Close(IDNO);
        }
    } else if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        // Escape confirms, like the confirm button.
        handled = true;
        Close(IDYES);
    } else if (uMsg == WM_CLOSE) {
        KillTimer(kLimitTimer);
    }
    return 0;
}

UINT ShowMessage(const std::string& text, HWND owner) {
    return CDialogBase::RunModal(new CMessage(CMessage::Kind::Message, text), owner, "msgframe");
}

UINT AskConfirm(const std::string& text, HWND owner) {
    return CDialogBase::RunModal(new CMessage(CMessage::Kind::Prompt, text), owner, "msgframe");
}
