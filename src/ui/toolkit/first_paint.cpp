/*
 * Filters the watched object's events until a Paint arrives, then starts the timer and removes
 * itself.
 */
#include "ui/toolkit/first_paint.h"

#include <QEvent>
#include <QTimer>

StartAfterFirstPaint::StartAfterFirstPaint(QObject* watched, QTimer* timer)
    : QObject(watched), timer_(timer) {
    watched->installEventFilter(this);
}

bool StartAfterFirstPaint::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::Paint) {
        parent()->removeEventFilter(this);
        // Null if the timer was deleted first.
        if (timer_) {
            timer_->start();
        }
        deleteLater();
    }
    return false;
}
