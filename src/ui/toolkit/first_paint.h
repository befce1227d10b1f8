#pragma once

#include <QObject>
#include <QPointer>

class QEvent;
class QTimer;

// Starts `timer` once `watched` has been painted for the first time (for the application object: once
// any window has been), so that the work the timer starts never holds up that first picture. Belongs
// to `watched`; deletes itself once it has started the timer, and deleting it before cancels the start.
class StartAfterFirstPaint : public QObject {
public:
    StartAfterFirstPaint(QObject* watched, QTimer* timer);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    QPointer<QTimer> timer_;
};
