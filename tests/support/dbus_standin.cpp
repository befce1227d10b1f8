#include "support/dbus_standin.h"

#include <QDBusVirtualObject>

#include <atomic>

namespace testing_support {

namespace {

std::atomic<int> connections{0};

}  // namespace

StandInConnection::StandInConnection(const std::string& busAddress, const QString& service,
                                     const QString& path, QDBusVirtualObject* object)
    : name_(QStringLiteral("standin-%1").arg(++connections)),
      service_(service),
      path_(path),
      bus_(QDBusConnection::connectToBus(QString::fromStdString(busAddress), name_)) {
    registered_ = bus_.registerVirtualObject(path_, object, QDBusConnection::SingleNode) &&
                  bus_.registerService(service_);
}

StandInConnection::~StandInConnection() {
    bus_.unregisterService(service_);
    bus_.unregisterObject(path_);
    QDBusConnection::disconnectFromBus(name_);
}

void StandInConnection::answer(const QDBusConnection& connection, const QDBusMessage& reply) {
    std::lock_guard lock(mutex_);
    if (hold_) {
        held_.push_back(reply);
    } else {
        connection.send(reply);
    }
}

void StandInConnection::holdAnswers(bool hold) {
    std::vector<QDBusMessage> answers;
    {
        std::lock_guard lock(mutex_);
        hold_ = hold;
        if (!hold) {
            answers.swap(held_);
        }
    }
    for (const QDBusMessage& answer : answers) {
        bus_.send(answer);
    }
}

void StandInConnection::flush() {
    // The bus answers a call after it has routed what the same connection sent before it.
    bus_.call(QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                             "org.freedesktop.DBus", "GetId"));
}

}  // namespace testing_support
