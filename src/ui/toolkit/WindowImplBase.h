#pragma once

#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CNotifyPump.h"
#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/ui_interfaces.h"

#include <memory>
#include <string>
#include <string_view>

// A window's layout built before the window exists, while the program waits for something else: the
// controls with the widgets of those shown, and the window settings the file gives. Built for a window
// whose callbacks create no controls and replace no texts (the base's), which it must then be given to.
struct PreparedLayout {
    std::string skinFile;
    std::unique_ptr<CPaintManagerUI> settings;
    std::unique_ptr<CControlUI> root;
};
std::unique_ptr<PreparedLayout> PrepareLayout(std::string_view skinFile);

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
    // A layout prepared for this window's skin file, used instead of building it on WM_CREATE.
    void UsePreparedLayout(std::unique_ptr<PreparedLayout> layout) { prepared_ = std::move(layout); }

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

    std::unique_ptr<PreparedLayout> prepared_;
};

// Builds `skinFile` into a window's paint manager and prepares the window for it (size, rounded
// corners). Shared by WindowImplBase and the plain dialogs that own a paint manager of their own.
CControlUI* AttachLayout(CWindowWnd& window, CPaintManagerUI& manager, std::string_view skinFile,
                         IDialogBuilderCallback* callback = nullptr);

// The caption rule as a WM_NCHITTEST answer for a point in screen coordinates.
LRESULT CaptionHitTest(const CWindowWnd& window, const CPaintManagerUI& manager, LPARAM screenPoint);
