#pragma once

#include "ui/toolkit/CNotifyPump.h"

class CPaintManagerUI;

// The order creation page (page 5): the chosen version, its plugins, the total and the pay method.
// The page's own content is still to come; so far the view takes the page's place among the virtual
// windows and the main window's calls.
class CCreateOrder : public CNotifyPump {
public:
    void SetManager(CPaintManagerUI* manager) { manager_ = manager; }

    // The main window calls this as it shows the page.
    void ShowOrderPage() {}

private:
    CPaintManagerUI* manager_ = nullptr;
};
