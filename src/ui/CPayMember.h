#pragma once

#include "ui/toolkit/CNotifyPump.h"

class CPaintManagerUI;

// The membership page (page 6): the offer, its price and the pay method.
// The page's own content is still to come; so far the view takes the page's place among the virtual
// windows and the main window's calls.
class CPayMember : public CNotifyPump {
public:
    void SetManager(CPaintManagerUI* manager) { manager_ = manager; }

    // The main window calls this as it shows the page.
    void ShowMembershipOffer() {}

private:
    CPaintManagerUI* manager_ = nullptr;
};
