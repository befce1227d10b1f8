/*
 * Shows a pop-up menu below its anchor and turns a click into one command for the main window.
 * Open creates the menu and returns without waiting, InitDialog places it, and a chosen item or
 * the loss of focus closes it. The command is posted, not sent, so OnClick does not wait for the
 * main window to carry it out.
 */
#include "ui/CMenuDlg.h"

#include "platform/ascii_case.h"
#include "ui/frame_messages.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/ui_application.h"

#include <QWidget>

CMenuDlg::CMenuDlg(HWND mainWindow, CControlUI* anchor)
    : CDialogBase("Menu.xml"), mainWindow_(mainWindow), anchor_(anchor) {}

HWND CMenuDlg::Open(HWND mainWindow, CControlUI* anchor) {
    EnsureUiApplication();
    auto* menu = new CMenuDlg(mainWindow, anchor);
    const HWND handle =
        menu->Create(0, "menu", WS_POPUP | WS_VISIBLE, WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    if (handle == 0) {
        delete menu;
    }
    return handle;
}

void CMenuDlg::InitDialog() {
    CWindowWnd* main = CWindowWnd::FromHandle(mainWindow_);
    QWidget* widget = GetWidget();
    if (anchor_ == nullptr || main == nullptr || widget == nullptr) {
        return;
    }
    const QRect anchor = anchor_->GetPos();
    // QRect's bottom() is top + height - 1, so the added 1 gives the first row below the button:
    // top 10 and height 20 place the menu at 30.
    widget->move(main->ClientToScreen(QPoint(anchor.left(), anchor.bottom() + 1)));
}

void CMenuDlg::OnClick(TNotifyUI& msg) {
    const std::string& name = msg.pSender->GetName();
    UINT command = 0;
    if (equalsIgnoringCase(name, "OpenOption")) {
        command = frame_msg::kOpenSettings;
    } else if (equalsIgnoringCase(name, "OpenLicense")) {
        command = frame_msg::kShowLicense;
    } else if (equalsIgnoringCase(name, "MenuClose")) {
        command = frame_msg::kQuit;
    } else {
        return;
    }
    ::PostMessage(mainWindow_, command);
    Close(0);
}

LRESULT CMenuDlg::HandleDialogMessage(UINT uMsg, WPARAM, LPARAM, bool& handled) {
    handled = uMsg == WM_KILLFOCUS;
    if (handled) {
        Close(0);
    }
    return 0;
}
