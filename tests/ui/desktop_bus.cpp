/*
 * Gives the whole test program one private message bus and points the session bus variable at it,
 * so that code reading the variable stays off the desktop's own bus. Tests ask for the address,
 * which is empty when no bus could be started, and open named connections to it.
 */
#include "desktop_bus.h"

#include "support/private_bus.h"
#include "support/ui_test_support.h"

#include <gtest/gtest.h>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>

#include <cstdlib>
#include <memory>

namespace {

class DesktopBusEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!testing_support::PrivateBus::available()) {
            return;
        }
        bus_ = std::make_unique<testing_support::PrivateBus>();
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
        ::setenv("TAVRINEL_LOGIN1_BUS", bus_->address().c_str(), 1);
    }
    void TearDown() override { bus_.reset(); }

    std::string address() const { return bus_ != nullptr ? bus_->address() : std::string(); }

private:
    std::unique_ptr<testing_support::PrivateBus> bus_;
};

// Initialised before main, so the environment is registered before the tests run. GoogleTest takes
// ownership and deletes it.
DesktopBusEnvironment* const environment = [] {
    auto* made = new DesktopBusEnvironment;
    ::testing::AddGlobalTestEnvironment(made);
    return made;
}();

}  // namespace

std::string desktopBusAddress() {
    return environment->address();
}

QDBusConnection connectToDesktopBus(const QString& name) {
    return QDBusConnection::connectToBus(QString::fromStdString(desktopBusAddress()), name);
}

bool roundTrip(QDBusConnection& connection) {
    // The bus itself answers GetId, so no service has to be running.
    const QDBusMessage call = QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                                             "org.freedesktop.DBus", "GetId");
    // Shared with the callback, because an answer arriving after the wait has given up would
    // otherwise write to a dead local.
    auto answered = std::make_shared<bool>(false);
    auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(call));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [answered](QDBusPendingCallWatcher* done) {
        *answered = true;
        done->deleteLater();
    });
    return testing_support::waitUntil([&] { return *answered; });
}
