#pragma once

#include "ui/toolkit/CNotifyPump.h"

#include <cstdint>
#include <string>
#include <vector>

class CListUI;
class CPaintManagerUI;
class IDialogBuilderCallback;

// The catalogue page: one tile per visible game of the catalogue, in the store's order. A click on a
// tile loads that game's details and asks the main window to show them. However long the catalogue,
// only the tiles near the shown part of the list exist, handed from game to game as the list scrolls.
class CGameCenter : public CNotifyPump {
public:
    CGameCenter();
    ~CGameCenter() override;

    // The main window's paint manager and its builder callback, for finding controls and making tiles.
    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback);

    // Shows the visible games of the catalogue in "GameList", replacing what it showed. The tiles that
    // fill the list's shown area are there on return when the list has its size.
    void FillCatalogue();
    void OnCenterClick(TNotifyUI& msg);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    struct Tile {
        int32_t id = 0;
        std::string product;
        std::string logo;
    };

    CListUI* GameList() const;

    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
    std::string tileLayout_;
    std::vector<Tile> tiles_;
};
