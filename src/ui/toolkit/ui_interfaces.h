#pragma once

#include "ui/toolkit/ui_types.h"

#include <string>
#include <string_view>

// Receives every notification of the paint managers it is registered with.
class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

// Sees a window's messages before the window's default handling.
class IMessageFilterUI {
public:
    virtual ~IMessageFilterUI() = default;
    virtual LRESULT MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) = 0;
};

// Creates the controls of classes that the dialog builder does not know; nullptr when it has none.
class IDialogBuilderCallback {
public:
    virtual ~IDialogBuilderCallback() = default;
    virtual CControlUI* CreateControl(std::string_view className) = 0;
};

// Lets a window replace a layout's text while it is built; an empty answer keeps the layout's text.
class IQueryControlText {
public:
    virtual ~IQueryControlText() = default;
    virtual std::string QueryControlText(std::string_view text, std::string_view className) = 0;
};
