/*
 * Finds the widgets Tab can reach, moves the focus among them, and presses the buttons marked as
 * default or cancel. A dynamic property on each widget records how it last got the focus; the ring
 * is shown from it, and Tab movement uses it to tell whether the user has placed the focus yet.
 * Both the Tab order and the button search pass over widgets that are hidden or disabled.
 */
#include "ui/toolkit/keyboard_focus.h"

#include "ui/toolkit/CButtonUI.h"
#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CListUI.h"

#include <QApplication>
#include <QScrollArea>
#include <QVariant>
#include <QWidget>

#include <algorithm>
#include <functional>

namespace {

constexpr const char* kKeyboardFocusProperty = "tavrinelKeyboardFocus";

// Visibility is judged relative to the window, so the answer is the same before the window itself
// is shown.
bool shownAndEnabled(const QWidget* widget) {
    return widget != nullptr && widget->isVisibleTo(widget->window()) && widget->isEnabled();
}

// Walks depth first, adding a control before its children. A hidden or disabled control ends the
// walk for its whole subtree.
void collectStops(CControlUI* control, std::vector<QWidget*>& stops) {
    if (control == nullptr || !control->IsVisible() || !control->HasWidget()) {
        return;
    }
    QWidget* widget = control->GetWidget();
    if (!shownAndEnabled(widget)) {
        return;
    }
    if ((widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus) {
        stops.push_back(widget);
    }
    // The return keeps the other tiles from becoming stops; a grid without a stop tile passes
    // null, which adds nothing.
    if (auto* grid = dynamic_cast<CListUI*>(control); grid != nullptr && grid->IsTileGrid()) {
        collectStops(grid->TabStopTile(), stops);
        return;
    }
    if (auto* container = dynamic_cast<CContainerUI*>(control)) {
        for (int i = 0; i < container->GetCount(); ++i) {
            collectStops(container->GetItemAt(i), stops);
        }
    }
}

// Takes the first match of the walk and presses it only afterwards, so whatever the press sets off
// cannot change the controls in mid-walk.
bool pressButton(CControlUI* root, const std::function<bool(const CButtonUI&)>& marked) {
    CButtonUI* found = nullptr;
    if (root != nullptr) {
        root->ForEachControl([&](CControlUI* control) {
            auto* button = dynamic_cast<CButtonUI*>(control);
            if (found == nullptr && button != nullptr && marked(*button) && button->HasWidget() &&
                shownAndEnabled(button->GetWidget())) {
                found = button;
            }
        });
    }
    return found != nullptr && found->Activate();
}

}  // namespace

// The property has three states: true for the keyboard, false for other ways, and unset while
// neither has been noted, which MoveFocusByTab treats as no focus.
void NoteFocusIn(QWidget* widget, Qt::FocusReason reason) {
    switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            widget->setProperty(kKeyboardFocusProperty, true);
            break;
        case Qt::MouseFocusReason:
        case Qt::OtherFocusReason:
        case Qt::MenuBarFocusReason:
        case Qt::NoFocusReason:
            widget->setProperty(kKeyboardFocusProperty, false);
            break;
        default:
            // The window came back to the front, or a pop-up went: the focus is where it was.
            break;
    }
    widget->update();
}

bool ShowsFocusRing(const QWidget* widget) {
    return widget != nullptr && widget->hasFocus() && widget->property(kKeyboardFocusProperty).toBool();
}

std::vector<QWidget*> TabStops(CControlUI* root) {
    std::vector<QWidget*> stops;
    collectStops(root, stops);
    return stops;
}

bool MoveFocusByTab(CControlUI* root, bool forward) {
    const std::vector<QWidget*> stops = TabStops(root);
    if (stops.empty()) {
        return false;
    }
    // The focus a window gives its first control as it comes up is not the user's: Tab starts at the
    // first stop then, Shift+Tab at the last.
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && !focus->property(kKeyboardFocusProperty).isValid()) {
        focus = nullptr;
    }
    // The focus may sit on an inner child of a stop, so an ancestor of the focused widget matches
    // as well.
    const auto at = std::find_if(stops.begin(), stops.end(), [focus](const QWidget* stop) {
        return focus != nullptr && (stop == focus || stop->isAncestorOf(focus));
    });
    const auto count = static_cast<std::ptrdiff_t>(stops.size());
    std::ptrdiff_t next = forward ? 0 : count - 1;
    if (at != stops.end()) {
        // Adding count - 1 steps back without a negative remainder: with 4 stops, index 0 goes
        // back to (0 + 3) % 4 = 3, and index 3 goes forward to 0.
        next = ((at - stops.begin()) + (forward ? 1 : count - 1)) % count;
    }
    FocusFromKeyboard(stops[static_cast<std::size_t>(next)]);
    return true;
}

void FocusFromKeyboard(QWidget* widget) {
    if (widget == nullptr) {
        return;
    }
    // Qt tells a widget that has the focus already nothing new.
    NoteFocusIn(widget, Qt::TabFocusReason);
    widget->setFocus(Qt::TabFocusReason);
    // Every enclosing scroll area is adjusted, from the innermost outwards, since scroll areas can
    // be nested.
    for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(parent)) {
            area->ensureWidgetVisible(widget, 0, 0);
        }
    }
}

bool PressDefaultButton(CControlUI* root) {
    return pressButton(root, [](const CButtonUI& button) { return button.IsDefaultButton(); });
}

bool PressCancelButton(CControlUI* root) {
    return pressButton(root, [](const CButtonUI& button) { return button.IsCancelButton(); });
}
