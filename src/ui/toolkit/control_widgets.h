#pragma once

#include <QAbstractButton>
#include <QWidget>

class CControlUI;

// Every widget that a control creates carries the control in a property, cleared when the control
// goes away, so a widget whose deletion is still pending never reaches a deleted control.
CControlUI* ControlOfWidget(const QObject* widget);
void BindWidgetToControl(QObject* widget, CControlUI* control);

// The widget behind a plain control: paints through its control and lets mouse presses travel on
// to its parent (a list row selects, a caption drags).
class ControlWidget : public QWidget {
public:
    ControlWidget();

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The widget behind buttons and options: Qt's button gives the hot and pushed states, keyboard use
// and the click rules; the click itself is handed to the control. Besides Space, Enter presses a button
// that shows the focus ring (an option leaves Enter to the window's default button), in a grid of
// tiles the arrows move to the neighbouring tile, and inside a container with "arrowbuttons" Left and
// Right press its previous and next buttons.
class ButtonWidget : public QAbstractButton {
public:
    ButtonWidget();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
