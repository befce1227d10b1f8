#include "ui/toolkit/control_widgets.h"

#include "ui/toolkit/CControlUI.h"

#include <QEvent>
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

}  // namespace

CControlUI* ControlOfWidget(const QObject* widget) {
    if (widget == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<CControlUI*>(widget->property(kControlProperty).value<quintptr>());
}

void BindWidgetToControl(QObject* widget, CControlUI* control) {
    widget->setProperty(kControlProperty, QVariant::fromValue(reinterpret_cast<quintptr>(control)));
}

ControlWidget::ControlWidget() {
    setAttribute(Qt::WA_NoSystemBackground);
}

void ControlWidget::paintEvent(QPaintEvent*) {
    paintControl(this);
}

ButtonWidget::ButtonWidget() {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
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
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave) {
        update();
    }
    return QAbstractButton::event(event);
}
