/*
 * Hands work to the application object's thread through Qt's event queue.
 */
#include "ui/ui_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

void RunOnUiThread(std::function<void()> task) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || !task) {
        return;
    }
    // Queued even for a caller already on that thread, so the task never runs inside this call.
    QMetaObject::invokeMethod(application, std::move(task), Qt::QueuedConnection);
}

bool OnUiThread() {
    const QCoreApplication* application = QCoreApplication::instance();
    return application != nullptr && QThread::currentThread() == application->thread();
}
