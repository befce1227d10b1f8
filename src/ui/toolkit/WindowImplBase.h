#pragma once

#include "ui/toolkit/CNotifyPump.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/ui_interfaces.h"

#include <string>

// The base of a window built from one layout file: on WM_CREATE it builds GetSkinFile() from the skin
// (with itself as the builder's callback), fits the window to the layout's size, registers itself as
// the notification sink and message filter, and calls InitWindow. Notifications go through the
// notification pump; the caption area of the layout drags the window.
class WindowImplBase : public CWindowWnd,
                       public CNotifyPump,
                       public INotifyUI,
                       public IMessageFilterUI,
                       public IDialogBuilderCallback,
                       public IQueryControlText {
public:
    WindowImplBase() = default;
    ~WindowImplBase() override;

    CPaintManagerUI& GetManager() { return paintManager_; }

    void Notify(TNotifyUI& msg) override { NotifyPump(msg); }
    LRESULT MessageHandler(UINT, WPARAM, LPARAM, bool& bHandled) override {
        bHandled = false;
        return 0;
    }
    CControlUI* CreateControl(std::string_view) override { return nullptr; }
    std::string QueryControlText(std::string_view, std::string_view) override { return {}; }

protected:
    // Called once the layout is built and attached.
    virtual void InitWindow() {}
    virtual std::string GetSkinFolder() { return {}; }
    virtual std::string GetSkinFile() = 0;
    // WM_SYSCOMMAND before the default handling; set bHandled to keep the default from running.
    virtual LRESULT OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);
    // Every message the base does not handle itself (timers, close, custom messages ...).
    virtual LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled);

    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;

    CPaintManagerUI paintManager_;

private:
    LRESULT OnCreate();
};

// Builds `skinFile` into a window's paint manager and prepares the window for it (size, rounded
// corners). Shared by WindowImplBase and the plain dialogs that own a paint manager of their own.
CControlUI* AttachLayout(CWindowWnd& window, CPaintManagerUI& manager, std::string_view skinFile,
                         IDialogBuilderCallback* callback = nullptr);

// The caption rule as a WM_NCHITTEST answer for a point in screen coordinates.
LRESULT CaptionHitTest(const CWindowWnd& window, const CPaintManagerUI& manager, LPARAM screenPoint);
