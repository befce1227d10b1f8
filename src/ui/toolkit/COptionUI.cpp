#include "ui/toolkit/COptionUI.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CTabLayoutUI.h"
#include "ui/toolkit/control_accessibility.h"

#include <QPainter>

bool COptionUI::Activate() {
    if (!CControlUI::Activate()) {
        return false;
    }
    if (GetManager() != nullptr) {
        GetManager()->SendNotify(this, "click");
    }
    if (!group_.empty()) {
        // A click on the selected option of a group shows its page again, wherever the layout went since.
        if (selected_) {
            SelectBoundPage();
        }
        // Does nothing when the option is already ticked, which is why the page is selected
        // separately above. A grouped option therefore can't be unticked by clicking it.
        Selected(true);
    } else {
        Selected(!selected_);
    }
    return true;
}

void COptionUI::Selected(bool selected, bool notify) {
    ChangeSelection(selected, notify, true);
}

// The rest of the group is still unticked, just as quietly.
void COptionUI::ShowSelected(bool selected) {
    ChangeSelection(selected, false, false);
}

void COptionUI::ChangeSelection(bool selected, bool notify, bool showPage) {
    if (selected_ == selected) {
        return;
    }
    // The state is set before the group is walked. The others are called with false, so they skip
    // the group branch and the recursion ends one level down. If A is ticked and B gets ticked, A
    // sends "selectchanged" first, and its handler already sees B ticked; B's own follows.
    selected_ = selected;
    CPaintManagerUI* manager = GetManager();
    if (selected_ && !group_.empty() && manager != nullptr) {
        for (COptionUI* other : manager->GetOptionGroup(group_)) {
            if (other != this) {
                other->Selected(false, notify);
            }
        }
    }
    Invalidate();
    AccessibleCheckedChanged(*this);
    if (notify && manager != nullptr) {
        manager->SendNotify(this, "selectchanged");
    }
    // The page changes after the notification, so handlers of "selectchanged" run before the bound
    // page is selected.
    if (selected_ && showPage) {
        SelectBoundPage();
    }
}

void COptionUI::SelectBoundPage() {
    if (bindTabLayout_.empty() || bindTabIndex_ < 0 || GetManager() == nullptr) {
        return;
    }
    // The tab layout is found by name on each call; a missing control or one of another type is
    // ignored.
    if (auto* tabs = dynamic_cast<CTabLayoutUI*>(GetManager()->FindControl(bindTabLayout_))) {
        tabs->SelectItem(bindTabIndex_);
    }
}

void COptionUI::SetAttribute(std::string_view name, std::string_view value) {
    using namespace ui_attr;
    if (name == "group") {
        SetGroup(value);
    } else if (name == "selected") {
        // No "selectchanged" goes out, but the group and the bound page take effect at once. They
        // are read as they stand now, so "group", "bindtablayoutname" and "bindtabindex" must be
        // applied before "selected" to count.
        Selected(ParseBool(value), false);
    } else if (name == "selectedimage") {
        selectedImage_ = std::string(value);
    } else if (name == "selectedhotimage") {
        selectedHotImage_ = std::string(value);
    } else if (name == "selectedbkcolor") {
        selectedBkColor_ = ParseColor(value);
    } else if (name == "selectedtextcolor") {
        selectedTextColor_ = ParseColor(value);
    } else if (name == "selectedbordercolor") {
        selectedBorderColor_ = ParseColor(value);
    } else if (name == "bindtablayoutname") {
        bindTabLayout_ = std::string(value);
    } else if (name == "bindtabindex") {
        bindTabIndex_ = ParseInt(value, -1);
    } else {
        CButtonUI::SetAttribute(name, value);
    }
}

void COptionUI::PaintBkColor(QPainter& painter, const QRect& rect) {
    // A colour of 0 means not set, here and for the text and border colours below.
    if (selected_ && selectedBkColor_ != 0) {
        painter.fillRect(rect, QColor::fromRgba(selectedBkColor_));
        return;
    }
    CButtonUI::PaintBkColor(painter, rect);
}

// A ticked option under the pointer uses the selected hot image, then the plain selected image,
// then whatever the button would show. A disabled option skips the hot image.
const std::string& COptionUI::CurrentImage() const {
    if (selected_) {
        if (IsEnabled() && IsHot() && !selectedHotImage_.empty()) {
            return selectedHotImage_;
        }
        if (!selectedImage_.empty()) {
            return selectedImage_;
        }
    }
    return CButtonUI::CurrentImage();
}

std::uint32_t COptionUI::CurrentTextColor() const {
    if (selected_ && selectedTextColor_ != 0) {
        return selectedTextColor_;
    }
    return CButtonUI::CurrentTextColor();
}

std::uint32_t COptionUI::CurrentBorderColor() const {
    // An option that cannot be chosen now shows its choice by its background alone, not in the accent.
    if (selected_ && selectedBorderColor_ != 0 && IsEnabled()) {
        return selectedBorderColor_;
    }
    return CButtonUI::CurrentBorderColor();
}
