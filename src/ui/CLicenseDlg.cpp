/*
 * Shows the agreement document in a modal dialog that both the close button and Escape end with
 * IDYES; any other message is reported back as not handled.
 */
#include "ui/CLicenseDlg.h"

#include "platform/ascii_case.h"
#include "ui/documents.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CRichEditUI.h"

UINT CLicenseDlg::Run(HWND owner) {
    return RunModal(new CLicenseDlg(), owner, "licenseframe");
}

void CLicenseDlg::InitDialog() {
    ShowDocument(dynamic_cast<CRichEditUI*>(FindControl("HelpDoc")), "Agreement.rtf");
}

void CLicenseDlg::OnClick(TNotifyUI& msg) {
    if (equalsIgnoringCase(msg.pSender->GetName(), "closebtn")) {
        Close(IDYES);
    }
}

LRESULT CLicenseDlg::HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& handled) {
    handled = uMsg == WM_KEYDOWN && wParam == VK_ESCAPE;
    if (handled) {
        Close(IDYES);
    }
    return 0;
}
