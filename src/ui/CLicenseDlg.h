#pragma once

#include "ui/CDialogBase.h"

// The user agreement, read from "Agreement.rtf" in the working folder. Closing it answers 6.
class CLicenseDlg : public CDialogBase {
public:
    CLicenseDlg() : CDialogBase("LicenseDlg.xml") {}

    // Opens the agreement modally over `owner` (the main window).
    static UINT Run(HWND owner);

protected:
    std::string_view GetWindowClassName() const override { return "LicenseDlg"; }
    void InitDialog() override;
    void OnClick(TNotifyUI& msg) override;
    LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled) override;
};
