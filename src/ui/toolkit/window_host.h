#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

class CWindowWnd;
class QCloseEvent;
class QHideEvent;
class QKeyEvent;
class QMouseEvent;
class QResizeEvent;

// The top-level widget of a window: turns Qt's events into the window's messages (resizing lays the
// controls out again, closing asks for SC_CLOSE, Escape and Enter become WM_KEYDOWN, a press on the
// caption drags the window and a double click there asks to maximise).
class WindowHost : public QWidget {
public:
    explicit WindowHost(CWindowWnd* window) : window_(window) {}
    // The window it hosts; nullptr once that has gone.
    CWindowWnd* Window() const { return window_; }
    void Detach();
    // A window shown without activation (a menu) loses the focus when the user presses the mouse in
    // any other window of the program. The keys the user presses meanwhile are the menu's: Down and Up
    // (Tab and Shift+Tab) light the next and previous item, Enter or Space chooses the lit one, Escape
    // closes the menu.
    void WatchOutsideClicks();
    // The pointer has gone to a window that takes the input (a modal dialog), or this window is hidden:
    // nothing in it is under the pointer any more, whether or not Qt told its widgets they were left.
    // They are hot again once the pointer moves over them.
    void LosePointer();
    // What lies under the pointer changed without the pointer moving (a list scrolled under it): the
    // widgets it is over now are hot, those it no longer is over are not, as if it had moved there.
    void FollowPointer();

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab go through the controls in the order of the layout (see keyboard_focus.h).
    bool focusNextPrevChild(bool next) override;
    bool event(QEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool HitsCaption(QMouseEvent* event);
    bool MenuKey(const QKeyEvent& key);

    CWindowWnd* window_;
    bool watchingOutside_ = false;
    QPointer<QWidget> opener_;  // the window that was in front when the menu opened
    bool dragging_ = false;
    QPoint dragOffset_;
};
