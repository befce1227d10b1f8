/*
 * Keeps one page visible among the children and tracks its index as pages come and go. Adding,
 * removing and selecting all end in ShowOnly, which brings every child's visibility in line with
 * current_.
 */
#include "ui/toolkit/CTabLayoutUI.h"

#include "ui/toolkit/CPaintManagerUI.h"

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    const int before = GetCount();
    // With initial_ at 2, the first two pages stay hidden and the third becomes current.
    const bool becomesCurrent = current_ < 0 && before == initial_;
    // A page that is not shown gets no widgets until it is selected.
    if (control != nullptr && control->GetParent() == nullptr && index >= 0 && index <= before &&
        !becomesCurrent) {
        control->SetVisible(false);
    }
    if (!CContainerUI::AddAt(control, index)) {
        return false;
    }
    if (becomesCurrent) {
        current_ = index;
    } else if (current_ >= index && before > 0) {
        // A page inserted at or before the current one pushes it up: current 1 becomes 2 after an
        // insert at 0.
        ++current_;
    }
    ShowOnly(current_);
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control) {
    // Read before the removal, after which the index could no longer be found.
    const int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control)) {
        return false;
    }
    if (index == current_) {
        // Falls back to the first page without sending "tabselect".
        current_ = GetCount() > 0 ? 0 : -1;
    } else if (index < current_) {
        --current_;
    }
    ShowOnly(current_);
    return true;
}

void CTabLayoutUI::RemoveAll() {
    CContainerUI::RemoveAll();
    current_ = -1;
    initial_ = 0;
}

bool CTabLayoutUI::SelectItem(int index, bool notify) {
    if (index < 0 || index >= GetCount()) {
        return false;
    }
    if (index == current_) {
        return true;
    }
    const int previous = current_;
    // Updated before the notification, so a handler already sees the new page in GetCurSel.
    current_ = index;
    ShowOnly(current_);
    if (notify && GetManager() != nullptr) {
        GetManager()->SendNotify(this, "tabselect", static_cast<WPARAM>(current_), previous);
    }
    return true;
}

void CTabLayoutUI::ShowOnly(int index) {
    for (int i = 0; i < GetCount(); ++i) {
        GetItemAt(i)->SetVisible(i == index);
    }
    NeedUpdate();
}

void CTabLayoutUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "selectedid") {
        // Only AddAt reads this, while no page is current, so it must be set before the page is
        // added.
        initial_ = ui_attr::ParseInt(value);
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}
