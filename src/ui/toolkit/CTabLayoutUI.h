#pragma once

#include "ui/toolkit/CContainerUI.h"

// Shows one child (page) at a time over its whole inner area. Selecting another page sends
// "tabselect" with the new index in wParam and the previous one in lParam.
class CTabLayoutUI : public CContainerUI {
public:
    std::string_view GetClass() const override { return "TabLayoutUI"; }
    bool IsKindOf(std::string_view kind) const override {
        return kind == "TabLayout" || CContainerUI::IsKindOf(kind);
    }

    bool AddAt(CControlUI* control, int index) override;
    bool Remove(CControlUI* control) override;
    void RemoveAll() override;

    int GetCurSel() const { return current_; }
    // False for an index out of range; selecting the shown page again sends nothing.
    bool SelectItem(int index, bool notify = true);
    bool SelectItem(CControlUI* page, bool notify = true) { return SelectItem(GetItemIndex(page), notify); }

    void SetAttribute(std::string_view name, std::string_view value) override;

private:
    void ShowOnly(int index);

    int current_ = -1;
    int initial_ = 0;
};
