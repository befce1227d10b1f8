#pragma once

#include "ui/toolkit/CNotifyPump.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CListUI;
class CPaintManagerUI;
class IDialogBuilderCallback;

// The catalogue page: one tile per visible game of the catalogue, in the store's order. A click on a
// tile loads that game's details and asks the main window to show them. However long the catalogue,
// only the tiles near the shown part of the list exist, handed from game to game as the list scrolls.
//
// The search box above the list keeps the games whose name holds what the user typed (Latin letters
// without regard to case), as the user types; the list then counts only those, and its entries map to
// them in the store's order. When none is left, the page shows its empty state instead of the list.
class CGameCenter : public CNotifyPump {
public:
    CGameCenter();
    ~CGameCenter() override;

    // The main window's paint manager and its builder callback, for finding controls and making tiles.
    void SetManager(CPaintManagerUI* manager, IDialogBuilderCallback* builderCallback);

    // Shows the visible games of the catalogue in "GameList", replacing what it showed, as far as the
    // search keeps them. The tiles that fill the list's shown area are there on return when the list has
    // its size.
    void FillCatalogue();
    // Back from the game a tile opened: the focus goes to that tile again, scrolled into view, as the
    // keyboard had it (with the ring when the tile was opened from the keyboard). Nothing when no tile of
    // the list opened a game.
    void FocusOpenedTile();
    void OnCenterClick(TNotifyUI& msg);
    void OnSearchChanged(TNotifyUI& msg);

protected:
    bool OnNotifyMap(TNotifyUI& msg) override;

private:
    struct Tile {
        int32_t id = 0;
        std::string product;
        std::string logo;
        std::string folded;  // the name with Latin letters in lower case, for the search
    };

    CListUI* GameList() const;
    // Keeps the games whose name holds `search_` in `matches_`.
    void FindMatches();
    // The list, or the empty state when the search found nothing in a catalogue that has games.
    void ShowListOrNothingFound();
    const Tile& TileAt(int index) const { return tiles_[matches_[static_cast<std::size_t>(index)]]; }

    CPaintManagerUI* manager_ = nullptr;
    IDialogBuilderCallback* builderCallback_ = nullptr;
    std::string tileLayout_;
    std::vector<Tile> tiles_;
    // The games the list shows, as indices into tiles_ in the store's order.
    std::vector<std::size_t> matches_;
    std::string search_;      // folded, without the spaces around it
    int32_t openedGame_ = 0;  // the game whose tile opened its details last
    bool openedFromKeyboard_ = false;
};
