#include "ui/toolkit/CContainerUI.h"

#include "ui/toolkit/CPaintManagerUI.h"

#include <QWidget>

#include <algorithm>

namespace {

// The lower bound wins when the two conflict: clampSize(50, 80, 60) gives 80.
int clampSize(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Where a child of `size` goes inside a band of `band` starting at `start`.
int alignIn(int start, int band, int size, bool centre, bool far) {
    // Centring wins over far. With start 10, band 100 and size 40 the result is 40 centred, 70 far
    // and 10 otherwise.
    if (centre) {
        return start + (band - size) / 2;
    }
    return far ? start + band - size : start;
}

// A stack is laid out as if it ran downwards. A horizontal one is the same stack with x and y swapped on
// the way in and swapped back on the way out, so that both follow one set of rules.
struct StackAxis {
    bool swapped;

    // Swapping is its own inverse, so this one function serves for the way in and the way out:
    // (10, 20, 300 x 40) becomes (20, 10, 40 x 300) and back.
    QRect Rect(const QRect& r) const { return swapped ? QRect(r.y(), r.x(), r.height(), r.width()) : r; }
    QSize Size(const QSize& s) const { return swapped ? s.transposed() : s; }
    QMargins Margins(const QMargins& m) const {
        return swapped ? QMargins(m.top(), m.left(), m.bottom(), m.right()) : m;
    }
    QSize FixedSize(const CControlUI& item) const {
        return Size(QSize(item.GetFixedWidth(), item.GetFixedHeight()));
    }
};

}  // namespace

CContainerUI::~CContainerUI() {
    // A control's destructor does not take it out of its parent's list, so a child must be deleted
    // through Remove or RemoveAll; deleted directly, it would be deleted here again.
    for (CControlUI* item : items_) {
        delete item;
    }
}

bool CContainerUI::Adopt(CControlUI* control) {
    if (control == nullptr || control->GetParent() != nullptr) {
        return false;
    }
    control->SetManager(GetManager(), this);
    return true;
}

void CContainerUI::WidgetCreated() {
    for (CControlUI* item : items_) {
        if (item->HasWidget()) {
            item->AttachWidgetToParent();
        } else if (item->IsVisible()) {
            item->GetWidget();
        }
    }
}

void CContainerUI::StackInOrder(CControlUI& child) {
    const auto found = std::find(items_.begin(), items_.end(), &child);
    if (found == items_.end() || !child.HasWidget()) {
        return;
    }
    const auto later =
        std::find_if(found + 1, items_.end(), [](const CControlUI* item) { return item->HasWidget(); });
    if (later != items_.end()) {
        child.GetWidget()->stackUnder((*later)->GetWidget());
    }
}

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // The index is checked before Adopt, so a refused index leaves the control without a parent
    // and still the caller's.
    if (index < 0 || index > GetCount() || !Adopt(control)) {
        return false;
    }
    items_.insert(items_.begin() + index, control);
    if (control->HasWidget()) {
        // Adopting it put the widget under this container's, if there is one, but on top of the others.
        StackInOrder(*control);
    } else if (HasWidget() && control->IsVisible()) {
        control->GetWidget();
    }
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control) {
    const auto found = std::find(items_.begin(), items_.end(), control);
    if (found == items_.end()) {
        return false;
    }
    items_.erase(found);
    delete control;
    NeedUpdate();
    return true;
}

bool CContainerUI::RemoveAt(int index) {
    CControlUI* control = GetItemAt(index);
    return control != nullptr && Remove(control);
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    // The list is emptied first, so the container already counts zero children while they are
    // being deleted.
    items.swap(items_);
    for (CControlUI* item : items) {
        delete item;
    }
    NeedUpdate();
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    return index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

int CContainerUI::GetItemIndex(const CControlUI* control) const {
    const auto found = std::find(items_.begin(), items_.end(), control);
    return found == items_.end() ? -1 : static_cast<int>(found - items_.begin());
}

void CContainerUI::SetInset(const QMargins& inset) {
    inset_ = inset;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    childPadding_ = std::max(0, padding);
    NeedUpdate();
}

void CContainerUI::SetPos(const QRect& rectInParent) {
    GetWidget()->setGeometry(rectInParent);
    NeedUpdate();
}

QRect CContainerUI::InnerRect() {
    return QRect(QPoint(0, 0), GetWidget()->size()).marginsRemoved(inset_);
}

CContainerUI::LayoutHold::LayoutHold(CContainerUI& container) : container_(container) {
    ++container_.layoutHolds_;
}

CContainerUI::LayoutHold::~LayoutHold() {
    // Holds nest by counting: with two holds and three Add calls, the three requests only set
    // layoutWanted_, and the end of the last hold makes the single pass. The container must
    // outlive its holds.
    if (--container_.layoutHolds_ == 0 && container_.layoutWanted_) {
        container_.layoutWanted_ = false;
        container_.NeedUpdate();
    }
}

void CContainerUI::NeedUpdate() {
    if (layoutHolds_ > 0) {
        layoutWanted_ = true;
        return;
    }
    // Without a widget there is no size to lay out in; SetPos makes the widget and calls here
    // again.
    if (widget_) {
        LayoutChildren(InnerRect());
        widget_->update();
    }
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent) {
    CControlUI::SetManager(manager, parent);
    for (CControlUI* item : items_) {
        item->SetManager(manager, this);
    }
}

// Parents are visited before their children. The visitor must not add or remove children of a
// container being walked, since that invalidates the loop over items_.
void CContainerUI::ForEachControl(const std::function<void(CControlUI*)>& visit) {
    visit(this);
    for (CControlUI* item : items_) {
        item->ForEachControl(visit);
    }
}

CControlUI* CContainerUI::FindControlAt(const QPoint& clientPoint) {
    // The point is in the window's coordinates, as GetPos is. A child reaching outside the
    // container is not found there, because the container's own rectangle is tested first.
    if (!IsVisible() || !GetPos().contains(clientPoint)) {
        return nullptr;
    }
    // Later children are drawn over earlier ones.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
        if (CControlUI* found = (*it)->FindControlAt(clientPoint)) {
            return found;
        }
    }
    return this;
}

void CContainerUI::SetAttribute(std::string_view name, std::string_view value) {
    if (name == "inset") {
        SetInset(ui_attr::ParseMargins(value));
    } else if (name == "childpadding") {
        SetChildPadding(ui_attr::ParseInt(value));
    } else if (name == "childalign") {
        childAlign_ = (childAlign_ & Qt::AlignVertical_Mask) | (value == "center"  ? Qt::AlignHCenter
                                                                : value == "right" ? Qt::AlignRight
                                                                                   : Qt::AlignLeft);
    } else if (name == "childvalign") {
        childAlign_ = (childAlign_ & Qt::AlignHorizontal_Mask) | (value == "vcenter"  ? Qt::AlignVCenter
                                                                  : value == "bottom" ? Qt::AlignBottom
                                                                                      : Qt::AlignTop);
    } else if (name == "arrowbuttons") {
        const std::size_t comma = value.find(',');
        arrowButtons_[0] = std::string(value.substr(0, comma));
        arrowButtons_[1] =
            comma == std::string_view::npos ? std::string() : std::string(value.substr(comma + 1));
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

CControlUI* CContainerUI::ArrowButton(int qtKey) {
    const int which = qtKey == Qt::Key_Left ? 0 : qtKey == Qt::Key_Right ? 1 : -1;
    return which < 0 || arrowButtons_[which].empty() ? nullptr : FindControl(arrowButtons_[which]);
}

void CContainerUI::PlaceFloat(CControlUI* child, const QRect&) {
    // Floating children are placed from the container's corner, inset or not.
    QRect pos = child->GetFloatPos();
    // A fixed size overrides the one in pos: "10,10,110,40" with a fixed width of 60 gives 60 x 30
    // at (10, 10).
    if (child->GetFixedWidth() > 0) {
        pos.setWidth(child->GetFixedWidth());
    }
    if (child->GetFixedHeight() > 0) {
        pos.setHeight(child->GetFixedHeight());
    }
    child->SetPos(pos);
}

void CContainerUI::LayoutChildren(const QRect& inner) {
    for (CControlUI* item : items_) {
        if (!item->IsVisible()) {
            continue;
        }
        if (item->IsFloat()) {
            PlaceFloat(item, inner);
            continue;
        }
        // Padding may leave less than nothing, so the sizes are raised to zero before SetPos.
        // Minimum and maximum sizes play no part here.
        QRect place = inner.marginsRemoved(item->GetPadding());
        const int width =
            item->GetFixedWidth() > 0 ? std::min(item->GetFixedWidth(), place.width()) : place.width();
        const int height =
            item->GetFixedHeight() > 0 ? std::min(item->GetFixedHeight(), place.height()) : place.height();
        const int x = alignIn(place.left(), place.width(), width, childAlign_ & Qt::AlignHCenter,
                              childAlign_ & Qt::AlignRight);
        const int y = alignIn(place.top(), place.height(), height, childAlign_ & Qt::AlignVCenter,
                              childAlign_ & Qt::AlignBottom);
        item->SetPos(QRect(x, y, std::max(0, width), std::max(0, height)));
    }
}

void CContainerUI::StackChildren(const QRect& area, Qt::Orientation along) {
    const StackAxis axis{along == Qt::Horizontal};
    const QRect inner = axis.Rect(area);
    // Alignment acts across the stack, so a horizontal one reads childvalign and a vertical one
    // childalign.
    const bool centre = childAlign_ & (axis.swapped ? Qt::AlignVCenter : Qt::AlignHCenter);
    const bool far = childAlign_ & (axis.swapped ? Qt::AlignBottom : Qt::AlignRight);
    auto bounded = [&axis](const CControlUI& item, int size) {
        return clampSize(size, axis.Size(item.GetMinSize()).height(), axis.Size(item.GetMaxSize()).height());
    };

    int fixedTotal = 0;
    int autoCount = 0;
    int placed = 0;
    for (CControlUI* item : items_) {
        // Must skip the same children as the placing loop below, or the shares would not add up.
        if (!item->IsVisible() || item->IsFloat()) {
            continue;
        }
        ++placed;
        const QMargins pad = axis.Margins(item->GetPadding());
        fixedTotal += pad.top() + pad.bottom();
        if (const int fixed = axis.FixedSize(*item).height(); fixed > 0) {
            fixedTotal += bounded(*item, fixed);
        } else {
            ++autoCount;
        }
    }
    fixedTotal += std::max(0, placed - 1) * childPadding_;
    // Example for a vertical stack 300 high with childPadding 10, one child fixed at 50 followed
    // by two without a height: fixedTotal is 50 + 20 = 70, share is 230 / 2 = 115, and the
    // children start at 0, 60 and 185. A remainder of the division stays empty at the end.
    const int share = autoCount > 0 ? std::max(0, inner.height() - fixedTotal) / autoCount : 0;

    int y = inner.top();
    for (CControlUI* item : items_) {
        if (!item->IsVisible()) {
            continue;
        }
        if (item->IsFloat()) {
            PlaceFloat(item, area);
            continue;
        }
        const QMargins pad = axis.Margins(item->GetPadding());
        const QSize fixed = axis.FixedSize(*item);
        // Limits are applied after sharing, so what one child gains or gives up is not spread over
        // the others.
        const int height = bounded(*item, fixed.height() > 0 ? fixed.height() : share);
        const int band = inner.width() - pad.left() - pad.right();
        const int width = fixed.width() > 0 ? std::min(fixed.width(), band) : band;
        const int x = alignIn(inner.left() + pad.left(), band, width, centre, far);
        y += pad.top();
        item->SetPos(axis.Rect(QRect(x, y, std::max(0, width), height)));
        y += height + pad.bottom() + childPadding_;
    }
}
