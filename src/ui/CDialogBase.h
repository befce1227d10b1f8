#pragma once

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/ui_interfaces.h"

#include <string>
#include <string_view>

class CControlUI;

// What every dialog of the client shares: a frameless pop-up built from one layout into a paint manager
// of its own, dragged by the layout's caption area, never maximised, that deletes itself once its
// native window is gone. Its notification sink passes clicks on; everything else is ignored.
class CDialogBase : public CWindowWnd, public INotifyUI {
public:
    void Notify(TNotifyUI& msg) override;

    // Creates `dialog` as a pop-up tool window owned by `owner` (0 for none) and named `name`, centres
    // it over the owner and runs it modally. Returns the end code; `dialog` is gone afterwards.
    static UINT RunModal(CDialogBase* dialog, HWND owner, std::string_view name);

protected:
    explicit CDialogBase(std::string layoutFile) : layoutFile_(std::move(layoutFile)) {}

    // After the layout has been built and attached.
    virtual void InitDialog() {}
    virtual void OnClick(TNotifyUI&) {}
    // The dialog's own handling of a message, before the common one; set `handled` to stop there.
    virtual LRESULT HandleDialogMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& handled);
    // Whether the caption area drags the dialog.
    virtual bool DragsByCaption() const { return true; }

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND) override { delete this; }

    CControlUI* FindControl(std::string_view name) const { return paintManager_.FindControl(name); }

    CPaintManagerUI paintManager_;

private:
    std::string layoutFile_;
};
