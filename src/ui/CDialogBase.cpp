#include "ui/CDialogBase.h"

#include "ui/toolkit/WindowImplBase.h"
#include "ui/toolkit/ui_application.h"

void CDialogBase::Notify(TNotifyUI& msg) {
    if (msg.sType == "click") {
        OnClick(msg);
    }
}

UINT CDialogBase::RunModal(CDialogBase* dialog, HWND owner, std::string_view name) {
    EnsureUiApplication();
    // No dialog destroys itself while it is being made, so a failed Create left an object that never
    // became a window and will get no final message.
    if (dialog->Create(owner, name, WS_POPUP | WS_CLIPCHILDREN, WS_EX_TOOLWINDOW) == 0) {
        delete dialog;
        return 0;
    }
    dialog->CenterWindow();
    return dialog->ShowModal();
}

LRESULT CDialogBase::HandleDialogMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT CDialogBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    const LRESULT own = HandleDialogMessage(uMsg, wParam, lParam, handled);
    if (handled) {
        return own;
    }
    switch (uMsg) {
        case WM_CREATE:
            AttachLayout(*this, paintManager_, layoutFile_);
            paintManager_.AddNotifier(this);
            InitDialog();
            return 0;
        case WM_NCHITTEST:
            return DragsByCaption() ? CaptionHitTest(*this, paintManager_, lParam) : HTCLIENT;
        case WM_SYSCOMMAND:
            // A double click on the caption asks to maximise; a dialog keeps its size.
            if ((wParam & 0xFFF0) == SC_MAXIMIZE) {
                return 0;
            }
            break;
        default:
            break;
    }
    const LRESULT result = paintManager_.MessageHandler(uMsg, wParam, lParam, handled);
    if (handled) {
        return result;
    }
    return DefWindowProc(uMsg, wParam, lParam);
}
