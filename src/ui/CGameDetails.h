#pragma once

#include "ui/toolkit/CNotifyPump.h"

#include <string>

class CPaintManagerUI;
class IDialogBuilderCallback;

// The game details page (page 4): the slide show with its previous and next buttons and its position,
// the texts and one row per visible version of currentGameId, filled from the details cache each time the
// page is shown.
class CGameDetails : public CNotifyPump {
public:
    // The main window's paint manager and its builder callback, for finding controls and making rows.
    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback = nullptr) {
        manager_ = manager;
        builderCallback_ = builderCallback;
    }

    // The main window calls this before it shows the page. False when the game's details are not in the
    // cache: the catalogue is shown instead and the page stays as it was.
    bool ShowGameDetails();
    void OnDetailsClick(TNotifyUI& msg);
    // Another slide is shown, by the main window's timer or the user: the position follows.
    void OnSlideSelect(TNotifyUI& msg);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    // "2 / 5" under the slide show, and its previous and next buttons, when there is more than one slide.
    void ShowSlidePosition();

    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
};

// The store's discount as the versions show it: "8折" (eight tenths of the price), in English "-20%".
std::string DiscountText(int tenths);
