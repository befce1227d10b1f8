#pragma once

#include "ui/toolkit/CNotifyPump.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

class CContainerUI;
class CPaintManagerUI;
class IDialogBuilderCallback;
class QTimer;

// The catalogue page: one tile per visible game of the catalogue, in the store's order. A click on a
// tile loads that game's details and asks the main window to show them.
class CGameCenter : public CNotifyPump {
public:
    CGameCenter();
    ~CGameCenter() override;

    // The main window's paint manager and its builder callback, for finding controls and making tiles.
    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback);

    // Adds the tiles to "GameList"; once per run. The tiles that fill the list's shown area are there on
    // return; the others follow in order, a screenful at a time, once the list has been painted.
    void FillCatalogue();
    void OnCenterClick(TNotifyUI& msg);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    struct WaitingTile {
        int32_t id = 0;
        std::string product;
        std::string logo;
    };

    CContainerUI* GameList() const;
    // Builds and appends up to `count` waiting tiles, in order.
    void AddTiles(CContainerUI& list, std::size_t count);
    void AddNextBatch();

    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
    std::string tileLayout_;
    std::deque<WaitingTile> waiting_;
    std::size_t batchSize_ = 0;
    std::unique_ptr<QTimer> batchTimer_;
};
