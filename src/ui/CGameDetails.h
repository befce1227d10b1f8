#pragma once

#include "ui/toolkit/CNotifyPump.h"

class CPaintManagerUI;

// The game details page (page 4): the slide show, the texts and the versions of currentGameId.
// The page's own content is still to come; so far the view takes the page's place among the virtual
// windows and the main window's calls.
class CGameDetails : public CNotifyPump {
public:
    void SetManager(CPaintManagerUI* manager) { manager_ = manager; }

    // The main window calls this as it shows the page.
    void ShowGameDetails() {}

private:
    CPaintManagerUI* manager_ = nullptr;
};
