/*
 * Shows the countdown before the program quits or the computer sleeps or powers off, and reports
 * to two callbacks handed in at opening. Open makes the window, and the creation message reaches
 * InitDialog, which fills in the texts and starts the timer. Each tick only calls tick_: the
 * number of seconds never changes by itself, a new one has to come in through Show. End closes
 * without reporting, Cancel closes and then reports.
 */
#include "ui/CCountdownDlg.h"

#include "platform/ascii_case.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/ui_application.h"
#include "ui/toolkit/ui_text.h"

#include <QString>
#include <QWidget>

#include <utility>

CCountdownDlg::CCountdownDlg(EndAction action, int secondsLeft, std::function<void()> tick,
                             std::function<void()> cancelled)
    : CDialogBase("CountdownDlg.xml"),
      action_(action),
      secondsLeft_(secondsLeft),
      tick_(std::move(tick)),
      cancelled_(std::move(cancelled)) {}

HWND CCountdownDlg::Open(EndAction action, int secondsLeft, std::function<void()> tick,
                         std::function<void()> cancelled) {
    EnsureUiApplication();
    auto* dialog = new CCountdownDlg(action, secondsLeft, std::move(tick), std::move(cancelled));
    // No dialog destroys itself while it is being made: one that did not become a window is deleted here.
    const HWND handle =
        dialog->Create(0, "countdown", WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    if (handle == 0) {
        delete dialog;
        return 0;
    }
    dialog->CenterWindow();
    dialog->ShowWindow(true, true);
    return handle;
}

std::string CCountdownDlg::TitleText(EndAction action) {
    switch (action) {
        case EndAction::Quit:
            return UiText("CCountdownDlg", "即将退出程序");
        case EndAction::Suspend:
            return UiText("CCountdownDlg", "即将睡眠");
        case EndAction::PowerOff:
            return UiText("CCountdownDlg", "即将关机");
        case EndAction::Nothing:
            // Nothing, or a value outside the enumeration, leaves the switch and gets the neutral
            // title below.
            break;
    }
    return UiText("CCountdownDlg", "下载完成后");
}

std::string CCountdownDlg::SecondsText(int secondsLeft) {
    return UiText("Countdown", "%n 秒", nullptr, secondsLeft);
}

std::string CCountdownDlg::OutputText(EndAction action) {
    switch (action) {
        case EndAction::Quit:
            return UiText("CCountdownDlg", "下载已全部结束，倒计时结束后将退出程序。");
        case EndAction::Suspend:
            return UiText("CCountdownDlg", "下载已全部结束，倒计时结束后电脑将睡眠。");
        case EndAction::PowerOff:
            return UiText("CCountdownDlg", "下载已全部结束，倒计时结束后将关机。");
        case EndAction::Nothing:
            break;
    }
    return UiText("CCountdownDlg", "下载已全部结束。");
}

void CCountdownDlg::InitDialog() {
    Show(action_, secondsLeft_);
    // At 200 ms tick_ runs about five times a second, more often than the seconds shown change.
    SetTimer(kTickTimer, kTickMs);
}

// Both values are stored before any control is touched, so that RetranslateUi can show them again
// in another language. A control the layout lacks is skipped.
void CCountdownDlg::Show(EndAction action, int secondsLeft) {
    action_ = action;
    secondsLeft_ = secondsLeft;
    const std::string title = TitleText(action);
    if (QWidget* window = GetWidget()) {
        window->setWindowTitle(QString::fromStdString(title));
    }
    if (CControlUI* label = FindControl("Title")) {
        label->SetText(title);
    }
    if (CControlUI* seconds = FindControl("Seconds")) {
        seconds->SetText(SecondsText(secondsLeft));
    }
    if (CControlUI* output = FindControl("Output")) {
        output->SetText(OutputText(action));
    }
}

void CCountdownDlg::RetranslateUi() {
    Show(action_, secondsLeft_);
}

void CCountdownDlg::End() {
    // Nobody is told any more: whoever ends it knows.
    tick_ = nullptr;
    cancelled_ = nullptr;
    KillTimer(kTickTimer);
    Close(IDOK);
}

void CCountdownDlg::Cancel() {
    KillTimer(kTickTimer);
    // Taken out of the member, so a second Cancel finds nothing to call. The local also outlives
    // the dialog, which deletes itself once its window is gone; that is why the callback runs
    // after Close and no member is used from there on.
    const std::function<void()> cancelled = std::exchange(cancelled_, nullptr);
    tick_ = nullptr;
    Close(IDCANCEL);
    if (cancelled) {
        cancelled();
    }
}

void CCountdownDlg::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    if (equalsIgnoringCase(name, "closebtn") || equalsIgnoringCase(name, "cancel_btn")) {
        Cancel();
    }
}

LRESULT CCountdownDlg::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& handled) {
    handled = false;
    if (uMsg == WM_TIMER && wParam == kTickTimer) {
        handled = true;
        // A copy: what it does may end this window.
        if (const std::function<void()> tick = tick_) {
            tick();
        }
    } else if (uMsg == WM_KEYDOWN && wParam == VK_ESCAPE) {
        handled = true;
        Cancel();
    } else if (uMsg == WM_CLOSE) {
        // handled stays false: the timer stops here, and the common handling still gets the
        // message and closes the window.
        KillTimer(kTickTimer);
    }
    return 0;
}
