#include "ui/desktop_notices.h"

#include "ui/dbus_notices.h"
#include "ui/shell_open.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QPointer>

namespace {

DesktopNotices*& replacement() {
    static DesktopNotices* current = nullptr;
    return current;
}

}  // namespace

DesktopNotices& SessionNotices() {
    if (replacement() != nullptr) {
        return *replacement();
    }
    // Made at the first notice: a client that finishes nothing never touches the session bus.
    static DBusNotices session(QDBusConnection::sessionBus(),
                               [](const std::string& folder) { ShellOpen(folder); });
    return session;
}

void SetDesktopNotices(DesktopNotices* notices) {
    replacement() = notices;
}
