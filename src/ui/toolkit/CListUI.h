#pragma once

#include "ui/toolkit/CContainerUI.h"

#include <QPointer>

#include <functional>
#include <unordered_map>

// A scrolling list of rows, or with "itemsize" a scrolling grid of tiles. A press on a row (outside its
// buttons) selects it and sends "itemselect" with the new index in wParam and the old one in lParam; a
// release on the row pressed then sends "itemclick" with its index in wParam, whether it was selected
// before or not.
//
// A grid of many tiles, or a long list of rows of one height, is better given as a source than added one
// by one: then only the tiles (rows) in view, and half a screen above and below, exist as controls; the
// ones that scroll away are handed to those that scroll in, or deleted when the source says so. The
// scroll range is that of every entry. The tiles that exist are the list's items, in the order of what
// they show, after them any spare tile (hidden).
class CListUI : public CContainerUI {
public:
    struct TileSource {
        std::function<CControlUI*()> make;                      // a new tile, showing nothing yet
        std::function<void(CControlUI& tile, int index)> show;  // the tile is to show entry `index`
        std::function<void(CControlUI& tile, int index)> hide;  // it no longer does (may be empty)
        int rowHeight = 0;  // the height of a row, for a list without "itemsize"
        bool reuse = true;  // false: a tile that no longer shows an entry is deleted, not handed on
    };

    ~CListUI() override;
    std::string_view GetClass() const override { return "ListUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "List" || CContainerUI::IsKindOf(kind);
    }

    QWidget* GetChildHost() override;
    void RemoveAll() override;
    bool Remove(CControlUI* control) override;

    int GetCurSel() const { return current_; }
    bool SelectItem(int index, bool notify = true);
    // Tile size for the grid form; empty for rows.
    QSize GetItemSize() const { return itemSize_; }
    // The height of everything in the list, which may be more than is shown.
    int GetContentHeight() const { return contentHeight_; }
    // How many tiles of the grid form fill the list at its present size, a row cut by the bottom edge
    // included; 0 for rows, or while the list has no size.
    int GetShownTileCount();
    // Scrolls so that the row (with a tile source: the tile of entry `index`) is shown.
    void EnsureVisible(int index);
    // How far the list is scrolled down, in pixels; setting it is kept to the scroll range.
    int GetScrollPos();
    void SetScrollPos(int top);

    // Shows `count` entries from `source` in the grid form, replacing whatever the list held.
    void SetTileSource(int count, TileSource source);
    // The number of entries of the tile source (0 without one).
    int GetTileCount() const { return tileCount_; }
    // The source now has `count` entries, and those in reach may show other things than before: every
    // tile kept is shown again, without making the tiles anew.
    void SetTileCount(int count);
    // The tile that shows entry `index` now; nullptr while it is out of reach.
    CControlUI* GetTile(int index) const;

    // Keyboard use of the grid form with a tile source. Tab stops at one tile: the one holding the focus,
    // else the one that last held it while it is in view, else the first in view. The arrows move the focus
    // from tile to tile (left and right along the entries, up and down by a row), scrolling the tile they
    // reach into view; true when the key was the grid's, even at its edge.
    bool IsTileGrid() const;
    CControlUI* TabStopTile();
    bool MoveTileFocus(const CControlUI& from, int qtKey);

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    QWidget* CreateWidget() override;
    QRect InnerRect() override;
    void LayoutChildren(const QRect& inner) override;

private:
    // With a tile source: makes, hands over and places the tiles for the part of the list in reach.
    void UpdateTiles(const QRect& inner);
    QRect TileRect(const QRect& inner, int index) const;
    QSize TileSize(const QRect& inner) const;
    int TileColumns(const QRect& inner) const;
    // The entry whose tile holds `control`; -1 when none does.
    int TileIndexOf(const CControlUI& control) const;
    void DropTiles();
    // For rows without a height given: the height of the first one made, once there is an entry.
    void MeasureRows();

    QPointer<QWidget> content_;
    TileSource source_;
    int tileCount_ = 0;
    bool hasSource_ = false;
    std::unordered_map<int, CControlUI*> shown_;  // entry -> the tile showing it
    std::vector<CControlUI*> spare_;
    QSize itemSize_;
    int contentHeight_ = 0;
    int current_ = -1;
    int focusEntry_ = -1;  // the entry whose tile last held the focus
    bool laying_ = false;
    bool scrollBar_ = true;
};
