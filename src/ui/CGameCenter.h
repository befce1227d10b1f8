#pragma once

#include "ui/toolkit/CNotifyPump.h"

class CPaintManagerUI;
class IDialogBuilderCallback;

// The catalogue page: one tile per visible game of the catalogue, in the store's order. A click on a
// tile loads that game's details and asks the main window to show them.
class CGameCenter : public CNotifyPump {
public:
    // The main window's paint manager and its builder callback, for finding controls and making tiles.
    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback);

    // Adds the tiles to "GameList"; once per run.
    void FillCatalogue();
    void OnCenterClick(TNotifyUI& msg);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
};
