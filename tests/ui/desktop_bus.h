#pragma once

#include <QDBusConnection>

#include <string>

// The bus the desktop's services are tested on: a bus of the test's own (support/private_bus.h), started
// once for the process before any test, which DBUS_SESSION_BUS_ADDRESS and TAVRINEL_LOGIN1_BUS name, so
// that the client's session bus and the bus it asks logind on are both this one. Empty when dbus-daemon
// is not installed.
std::string desktopBusAddress();

// A connection of the test's own to that bus, called `name`.
QDBusConnection connectToDesktopBus(const QString& name);

// Returns once everything the connection was sent before the call has reached its receivers on this
// thread: a call to the bus itself is answered after what came before it, and the answers are handed
// over in their order.
bool roundTrip(QDBusConnection& connection);
