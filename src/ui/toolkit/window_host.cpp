#include "ui/toolkit/window_host.h"

#include "ui/toolkit/CPaintManagerUI.h"
#include "ui/toolkit/CWindowWnd.h"
#include "ui/toolkit/keyboard_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMetaObject>
#include <QMouseEvent>

#include <algorithm>
#include <vector>

void WindowHost::Detach() {
    window_ = nullptr;
    if (watchingOutside_) {
        QCoreApplication::instance()->removeEventFilter(this);
        watchingOutside_ = false;
    }
}

void WindowHost::WatchOutsideClicks() {
    QCoreApplication::instance()->installEventFilter(this);
    watchingOutside_ = true;
    opener_ = QApplication::activeWindow();
}

bool WindowHost::eventFilter(QObject* watched, QEvent* event) {
    if (window_ == nullptr || !isVisible()) {
        return false;
    }
    const auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::MouseButtonPress && widget != nullptr && widget->window() != this) {
        // Posted: the press belongs to another window and must reach it undisturbed.
        window_->PostMessage(WM_KILLFOCUS);
    }
    // Another window comes to the front (a dialog over the opener, say): the menu is done.
    if (event->type() == QEvent::WindowActivate && widget != nullptr && widget->isWindow() &&
        widget != this && opener_ != nullptr && widget != opener_) {
        window_->PostMessage(WM_KILLFOCUS);
    }
    // Only the keys meant for the window the menu opened over are the menu's, and only while that
    // window takes the input.
    if (event->type() == QEvent::KeyPress && widget != nullptr && opener_ != nullptr &&
        widget->window() == opener_ && !opener_->isHidden()) {
        const QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || modal == opener_) {
            return MenuKey(*static_cast<QKeyEvent*>(event));
        }
    }
    return false;
}

bool WindowHost::MenuKey(const QKeyEvent& key) {
    if (window_->paintManager_ == nullptr || key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)) {
        return false;
    }
    const std::vector<QWidget*> items = TabStops(window_->paintManager_->GetRoot());
    const auto lit =
        std::find_if(items.begin(), items.end(), [](const QWidget* item) { return item->underMouse(); });
    int step = 0;
    switch (key.key()) {
        case Qt::Key_Escape:
            // Posted, as for a click elsewhere: the window goes once the key is handled.
            window_->PostMessage(WM_KILLFOCUS);
            return true;
        case Qt::Key_Down:
        case Qt::Key_Tab:
            step = 1;
            break;
        case Qt::Key_Up:
        case Qt::Key_Backtab:
            step = -1;
            break;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (lit != items.end()) {
                // On the next turn: choosing an item closes the menu, and this window with it.
                if (auto* button = qobject_cast<QAbstractButton*>(*lit)) {
                    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
                }
            }
            return true;
        default:
            return false;
    }
    if (items.empty()) {
        return true;
    }
    // The first Down lights the first item, the first Up the last; then round the ends.
    const auto count = static_cast<std::ptrdiff_t>(items.size());
    std::ptrdiff_t next = step > 0 ? 0 : count - 1;
    if (lit != items.end()) {
        next = ((lit - items.begin()) + step + count) % count;
    }
    LosePointer();
    QWidget* item = items[static_cast<std::size_t>(next)];
    item->setAttribute(Qt::WA_UnderMouse, true);
    item->update();
    return true;
}

void WindowHost::LosePointer() {
    QList<QWidget*> under;
    if (testAttribute(Qt::WA_UnderMouse)) {
        under.push_back(this);
    }
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->testAttribute(Qt::WA_UnderMouse)) {
            under.push_back(child);
        }
    }
    // The innermost first, as the pointer leaves them.
    std::reverse(under.begin(), under.end());
    for (QWidget* widget : under) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        widget->setAttribute(Qt::WA_UnderMouse, false);
        widget->update();
    }
}

void WindowHost::FollowPointer() {
    // While a button is held the pointer belongs to the widget it was pressed on (a scroll bar dragged).
    if (!isVisible() || QApplication::mouseButtons() != Qt::NoButton) {
        return;
    }
    const QPoint global = QCursor::pos();
    QWidget* under = QApplication::widgetAt(global);
    const QWidget* modal = QApplication::activeModalWidget();
    if (under != nullptr && (under->window() != this || (modal != nullptr && modal != this))) {
        under = nullptr;
    }
    // The widgets the pointer is in, innermost first.
    QList<QWidget*> inside;
    for (QWidget* widget = under; widget != nullptr; widget = widget->parentWidget()) {
        inside.push_back(widget);
        if (widget == this) {
            break;
        }
    }
    QList<QWidget*> left;
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->testAttribute(Qt::WA_UnderMouse) && !inside.contains(child)) {
            left.push_back(child);
        }
    }
    std::reverse(left.begin(), left.end());
    for (QWidget* widget : left) {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
        widget->setAttribute(Qt::WA_UnderMouse, false);
        widget->update();
    }
    std::reverse(inside.begin(), inside.end());
    for (QWidget* widget : inside) {
        if (widget->testAttribute(Qt::WA_UnderMouse)) {
            continue;
        }
        widget->setAttribute(Qt::WA_UnderMouse, true);
        const QPointF local = widget->mapFromGlobal(QPointF(global));
        QEnterEvent enter(local, local, QPointF(global));
        QCoreApplication::sendEvent(widget, &enter);
        widget->update();
    }
}

void WindowHost::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (window_ != nullptr && window_->paintManager_ != nullptr) {
        window_->paintManager_->UpdateLayout();
    }
}

void WindowHost::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (window_ != nullptr && !window_->destroying_) {
        window_->Dispatch(WM_SYSCOMMAND, SC_CLOSE, 0);
    }
}

void WindowHost::keyPressEvent(QKeyEvent* event) {
    WPARAM key = 0;
    // Enter and Escape alone (Enter of the keypad too); with Ctrl, Alt or Shift they are other keys.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        key = 0;
    } else if (event->key() == Qt::Key_Escape) {
        key = VK_ESCAPE;
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        key = VK_RETURN;
    }
    if (window_ == nullptr || key == 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    window_->Dispatch(WM_KEYDOWN, key, 0);
}

bool WindowHost::focusNextPrevChild(bool next) {
    if (window_ == nullptr || window_->paintManager_ == nullptr) {
        return QWidget::focusNextPrevChild(next);
    }
    // The focused widget is being hidden or disabled (a tile handed to another game as the list
    // scrolls, a button turned off): the focus rests on the window rather than jumping to a control
    // the user did not choose.
    const QWidget* focus = QApplication::focusWidget();
    if (focus != nullptr && focus->window() == this && (!focus->isVisibleTo(this) || !focus->isEnabled())) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    return MoveFocusByTab(window_->paintManager_->GetRoot(), next);
}

bool WindowHost::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && window_ != nullptr && !window_->destroying_ &&
        !watchingOutside_) {
        window_->Dispatch(WM_KILLFOCUS, 0, 0);
    }
    if (event->type() == QEvent::LanguageChange && window_ != nullptr) {
        window_->LanguageChanged();
    }
    // A modal window of Qt's own (a file or message box) now holds the input.
    if (event->type() == QEvent::WindowBlocked) {
        LosePointer();
    }
    return QWidget::event(event);
}

void WindowHost::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    LosePointer();
}

void WindowHost::mousePressEvent(QMouseEvent* event) {
    dragging_ = false;
    if (window_ != nullptr && event->button() == Qt::LeftButton && HitsCaption(event)) {
        dragging_ = true;
        dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
    }
}

void WindowHost::mouseMoveEvent(QMouseEvent* event) {
    if (dragging_ && (event->buttons() & Qt::LeftButton)) {
        move(event->globalPosition().toPoint() - dragOffset_);
    }
}

void WindowHost::mouseReleaseEvent(QMouseEvent*) {
    dragging_ = false;
}

void WindowHost::mouseDoubleClickEvent(QMouseEvent* event) {
    if (window_ != nullptr && event->button() == Qt::LeftButton && HitsCaption(event)) {
        window_->Dispatch(WM_SYSCOMMAND, SC_MAXIMIZE | static_cast<WPARAM>(HTCAPTION), 0);
    }
}

bool WindowHost::HitsCaption(QMouseEvent* event) {
    const QPoint global = event->globalPosition().toPoint();
    return window_->Dispatch(WM_NCHITTEST, 0, MakePointParam(global.x(), global.y())) == HTCAPTION;
}
