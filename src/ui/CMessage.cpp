#include "ui/CMessage.h"

#include "platform/ascii_case.h"
#include "ui/toolkit/CLabelUI.h"
#include "ui/toolkit/ui_clock.h"

#include <QFontMetrics>
#include <QString>
#include <QWidget>

namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
// Space kept above and below a text that fills its room.
constexpr int kTextMargin = 16;

}  // namespace

CMessage::CMessage(Kind kind, std::string text, EscapeMeans escape)
    : CDialogBase(kind == Kind::Prompt ? "PromptDlg.xml" : "MessageDlg.xml"),
      text_(std::move(text)),
      escape_(escape),
      createdAt_(SteadyNowNanoseconds()) {}

void CMessage::InitDialog() {
    output_ = FindControl("Output");
    if (output_ != nullptr) {
        output_->SetText(text_);
        FitText();
    }
    SetTimer(kLimitTimer, 100);
}

void CMessage::FitText() {
    auto* label = dynamic_cast<CLabelUI*>(output_);
    QWidget* window = GetWidget();
    if (label == nullptr || window == nullptr) {
        return;
    }
    const QRect room = label->GetPos().marginsRemoved(label->GetTextPadding());
    if (room.width() <= 0) {
        return;
    }
    const QFontMetrics metrics(paintManager_.GetFont(label->GetFont()));
    const int needed = metrics
                           .boundingRect(QRect(0, 0, room.width(), 1 << 20),
                                         Qt::TextWordWrap | Qt::AlignHCenter, QString::fromStdString(text_))
                           .height() +
                       2 * kTextMargin;
    if (needed > room.height()) {
        ResizeClient(window->width(), window->height() + needed - room.height());
    }
}

void CMessage::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "closebtn") || equalsIgnoringCase(name, "cancel_btn")) {
        Close(IDNO);
    } else if (equalsIgnoringCase(name, "confirm_btn")) {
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
        handled = true;
        Close(escape_ == EscapeMeans::Confirm ? IDYES : IDNO);
    } else if (uMsg == WM_CLOSE) {
        KillTimer(kLimitTimer);
    }
    return 0;
}

UINT ShowMessage(const std::string& text, HWND owner) {
    return CDialogBase::RunModal(new CMessage(CMessage::Kind::Message, text), owner, "msgframe");
}

UINT AskConfirm(const std::string& text, HWND owner, EscapeMeans escape) {
    return CDialogBase::RunModal(new CMessage(CMessage::Kind::Prompt, text, escape), owner, "msgframe");
}
