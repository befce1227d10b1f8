#include "ui/toolkit/control_widgets.h"

#include "ui/toolkit/CContainerUI.h"
#include "ui/toolkit/CControlUI.h"
#include "ui/toolkit/CListUI.h"
#include "ui/toolkit/COptionUI.h"
#include "ui/toolkit/keyboard_focus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariant>

namespace {

constexpr const char* kControlProperty = "tavrinelControl";

void paintControl(QWidget* widget) {
    if (CControlUI* control = ControlOfWidget(widget)) {
        QPainter painter(widget);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        control->DoPaint(painter, widget->rect());
    }
}

// Enter presses a focused button and opens a focused page tab, as Space does. A tick box or a choice
// among options keeps its state: Enter there is the default button's.
bool enterPresses(const CControlUI& control) {
    const auto* option = dynamic_cast<const COptionUI*>(&control);
    return option == nullptr || (!option->GetGroup().empty() && !option->GetBoundTabLayout().empty());
}

}  // namespace

CControlUI* ControlOfWidget(const QObject* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    // A property that was not set converts to 0, so an unbound widget yields nullptr just like one
    // bound to nullptr.
    return reinterpret_cast<CControlUI*>(widget->property(kControlProperty).value<quintptr>());
}

void BindWidgetToControl(QObject* widget, CControlUI* control) {
    widget->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(control)));
}

ControlWidget::ControlWidget() {
    // Qt then does not fill the background before paintEvent, so whatever the control leaves
    // unpainted is not covered with the palette's colour.
    setAttribute(Qt::WA_NoSystemBackground);
}

void ControlWidget::paintEvent(QPaintEvent*) {
    paintControl(this);
}

ButtonWidget::ButtonWidget() {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a mouse click does not take the focus from the field being
    // edited.
    setFocusPolicy(Qt::TabFocus);
    // Clicks by mouse, by Space and through click() all arrive here, so Activate has a single way
    // in.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (CControlUI* control = ControlOfWidget(this)) {
            control->Activate();
        }
    });
}

void ButtonWidget::paintEvent(QPaintEvent*) {
    paintControl(this);
}

bool ButtonWidget::event(QEvent* event) {
    switch (event->type()) {
        case QEvent::HoverMove:
            // A button the window told that the pointer left (see WindowHost::LosePointer) gets no new
            // enter from Qt while the pointer comes back without leaving it first.
            if (!underMouse() && rect().contains(static_cast<QHoverEvent*>(event)->position().toPoint())) {
                setAttribute(Qt::WA_UnderMouse, true);
                update();
            }
            break;
        case QEvent::HoverEnter:
        case QEvent::HoverLeave:
        case QEvent::Enter:
        case QEvent::Leave:
            update();
            break;
        default:
            break;
    }
    return QAbstractButton::event(event);
}

void ButtonWidget::keyPressEvent(QKeyEvent* event) {
    CControlUI* control = ControlOfWidget(this);
    const int key = event->key();
    // The keypad's Enter and arrows carry the keypad's modifier; they are the same keys.
    if (control != nullptr && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && ShowsFocusRing(this) &&
            enterPresses(*control)) {
            click();
            return;
        }
        if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
            for (CControlUI* parent = control->GetParent(); parent != nullptr; parent = parent->GetParent()) {
                auto* grid = dynamic_cast<CListUI*>(parent);
                if (grid != nullptr && grid->IsTileGrid() && grid->MoveTileFocus(*control, key)) {
                    return;
                }
                // Previous and next: the arrow presses its button, and the focus stays where it is.
                if (auto* container = dynamic_cast<CContainerUI*>(parent)) {
                    if (CControlUI* button = container->ArrowButton(key);
                        button != nullptr && button->Activate()) {
                        return;
                    }
                }
            }
        }
    }
    QAbstractButton::keyPressEvent(event);
}

void ButtonWidget::focusInEvent(QFocusEvent* event) {
    NoteFocusIn(this, event->reason());
    QAbstractButton::focusInEvent(event);
}

void ButtonWidget::focusOutEvent(QFocusEvent* event) {
    QAbstractButton::focusOutEvent(event);
    // Repaints so that a focus ring does not stay behind.
    update();
}
