#pragma once

#include "ui/toolkit/CNotifyPump.h"

class CPaintManagerUI;

// The my-orders page (page 2): this machine's orders and their states.
// The page's own content is still to come; so far the view takes the page's place among the virtual
// windows and the main window's calls.
class CGameOrders : public CNotifyPump {
public:
    void SetManager(CPaintManagerUI* manager) { manager_ = manager; }

    // The main window calls this as it shows the page.
    void refreshOrders() {}

private:
    CPaintManagerUI* manager_ = nullptr;
};
