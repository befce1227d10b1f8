#pragma once

#include "ui/CDialogBase.h"

class CControlUI;

// The main menu: a pop-up under the main window's menu button that posts its command to the main
// window and closes. It closes without a command as soon as the user presses the mouse elsewhere.
class CMenuDlg : public CDialogBase {
public:
    // `mainWindow` receives the commands and places the menu; `anchor` is its menu button.
    CMenuDlg(HWND mainWindow, CControlUI* anchor);

    // Opens the menu under `anchor`; it lives until it closes. Returns its handle, 0 when it could not
    // be made.
    static HWND Open(HWND mainWindow, CControlUI* anchor);

protected:
    std::string_view GetWindowClassName() const override { return "UIMenuView"; }
    void InitDialog() override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;
    bool DragsByCaption() const override { return false; }

private:
    HWND mainWindow_;
    CControlUI* anchor_;
};
