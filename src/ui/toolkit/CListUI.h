#pragma once

#include "ui/toolkit/CContainerUI.h"

#include <QPointer>

// A scrolling list of rows, or with "itemsize" a scrolling grid of tiles. A press on a row (outside its
// buttons) selects it and sends "itemselect" with the new index in wParam and the old one in lParam.
class CListUI : public CContainerUI {
public:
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
    // Scrolls so that the row is shown.
    void EnsureVisible(int index);

    void SetAttribute(std::string_view name, std::string_view value) override;

protected:
    QWidget* CreateWidget() override;
    QRect InnerRect() override;
    void LayoutChildren(const QRect& inner) override;

private:
    QPointer<QWidget> content_;
    QSize itemSize_;
    int contentHeight_ = 0;
    int current_ = -1;
    bool laying_ = false;
    bool scrollBar_ = true;
};
