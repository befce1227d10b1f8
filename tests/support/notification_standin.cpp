/*
 * Plays a desktop notification service on a test's bus: it records what clients ask to show and
 * displays nothing. Calls arrive in handleMessage, which updates the counters and the list of
 * notices under a mutex and passes a reply to the connection object. Signals take another way: the
 * test triggers them through the outer class, and emitSignal puts them directly on the bus. The
 * two ways are independent, so a signal neither needs a recorded notice nor changes one.
 */
#include "support/notification_standin.h"

#include "support/dbus_standin.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVirtualObject>

#include <mutex>

namespace testing_support {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

}  // namespace

// The object at the service's path. QtDBus may hand it calls on a thread of its own: what it keeps is
// behind a lock.
class NotificationStandIn::Service : public QDBusVirtualObject {
public:
    Service(const std::string& address, QStringList capabilities)
        : capabilities_(std::move(capabilities)), connection_(address, kService, kPath, this) {}

    // Only a description for callers that introspect the object. It has to be kept in step with
    // handleMessage by hand, including the signature that Notify is checked against.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\"/><arg type=\"u\"/><arg type=\"s\"/><arg type=\"s\"/>"
            "<arg type=\"s\"/><arg type=\"as\"/><arg type=\"a{sv}\"/><arg type=\"i\"/>"
            "<arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\"/></method>"
            "<method name=\"GetServerInformation\"><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/><arg type=\"s\" direction=\"out\"/>"
            "<arg type=\"s\" direction=\"out\"/></method>"
            "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
            "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
            "</interface>");
    }

    // False leaves a message for another interface to QtDBus, and such messages are not counted.
    // True means that a reply or an error has been passed on.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface) {
            return false;
        }
        const QString member = message.member();
        QDBusMessage reply;
        // Held until the reply has been passed on, so nothing called below may come back into a
        // method that takes this mutex.
        std::lock_guard lock(mutex_);
        // Counts before looking at the member, so unknown methods and a Notify with the wrong
        // signature are included.
        ++calls_;
        if (member == "GetCapabilities") {
            ++capabilityQuestions_;
            // Wrapped in one QVariant, the list travels as a single argument of type "as", as the
            // introspection data promises.
            reply = message.createReply(QVariant(capabilities_));
        } else if (member == "GetServerInformation") {
            // Four strings, in the order name, vendor, version and specification version.
            reply = message.createReply(QVariantList{"stand-in", "tavrinel tests", "1", "1.2"});
        } else if (member == "Notify" && message.signature() == "susssasa{sv}i") {
            // The signature check guarantees eight arguments of the expected types, so the indices
            // 0 to 7 below exist.
            const QVariantList args = message.arguments();
            Notice notice;
            notice.appName = args[0].toString();
            notice.replacesId = args[1].toUInt();
            notice.icon = args[2].toString();
            notice.summary = args[3].toString();
            notice.body = args[4].toString();
            notice.actions = args[5].toStringList();
            // A map of type a{sv} arrives as a QDBusArgument still to be unpacked, which
            // qdbus_cast does.
            notice.hints = qdbus_cast<QVariantMap>(args[6]);
            notice.timeout = args[7].toInt();
            // Numbers start at 1, as the notification protocol does not allow 0 as an id: the
            // first Notify gets 1, the second 2.
            notice.id = ++lastId_;
            notices_.push_back(notice);
            // fromValue keeps the id an unsigned integer, D-Bus type "u", which clients expect in
            // this reply.
            reply = message.createReply(QVariant::fromValue(notice.id));
        } else if (member == "CloseNotification") {
            // Answers with an empty reply only: the notice stays in the list and no
            // NotificationClosed goes out. A test that wants the signal calls close().
            reply = message.createReply();
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        connection_.answer(connection, reply);
        return true;
    }

    bool registered() const { return connection_.registered(); }
    // Returns a copy made under the lock, so the caller can go through it while further calls
    // arrive.
    std::vector<Notice> notices() const {
        std::lock_guard lock(mutex_);
        return notices_;
    }
    int capabilityQuestions() const {
        std::lock_guard lock(mutex_);
        return capabilityQuestions_;
    }
    int calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    void holdAnswers(bool hold) { connection_.holdAnswers(hold); }
    void flush() { connection_.flush(); }
    // The signal names no destination, so the bus passes it to the clients that subscribed to it.
    // It does not go through answer(), the way replies take, and touches nothing the mutex guards.
    void emitSignal(const char* name, const QVariantList& args) {
        QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, name);
        signal.setArguments(args);
        connection_.bus().send(signal);
    }

private:
    QStringList capabilities_;
    // Mutable so that the const getters can lock it.
    mutable std::mutex mutex_;
    std::vector<Notice> notices_;
    int capabilityQuestions_ = 0;
    int calls_ = 0;
    uint lastId_ = 0;
    // Last: calls arrive only once everything above is made, and no longer while it is dropped.
    StandInConnection connection_;
};

NotificationStandIn::NotificationStandIn(const std::string& busAddress, QStringList capabilities)
    : service_(std::make_unique<Service>(busAddress, std::move(capabilities))) {}

// Defined here because unique_ptr needs the complete Service to delete it.
NotificationStandIn::~NotificationStandIn() = default;

bool NotificationStandIn::registered() const {
    return service_->registered();
}

std::vector<NotificationStandIn::Notice> NotificationStandIn::notices() const {
    return service_->notices();
}

int NotificationStandIn::capabilityQuestions() const {
    return service_->capabilityQuestions();
}

int NotificationStandIn::calls() const {
    return service_->calls();
}

void NotificationStandIn::holdAnswers(bool hold) {
    service_->holdAnswers(hold);
}

// The id is not looked up in the recorded notices, so a test can also send one that was never
// handed out. The arguments must keep the order and types of the signal, "u" then "s".
void NotificationStandIn::invokeAction(uint id, const QString& actionKey) {
    service_->emitSignal("ActionInvoked", {QVariant::fromValue(id), actionKey});
}

void NotificationStandIn::flush() {
    service_->flush();
}

// Sends both numbers as given: close(3, 2) announces that notice 3 was closed for reason 2. The
// recorded notices stay as they are, so notices() still lists it afterwards.
void NotificationStandIn::close(uint id, uint reason) {
    service_->emitSignal("NotificationClosed", {QVariant::fromValue(id), QVariant::fromValue(reason)});
}

}  // namespace testing_support
