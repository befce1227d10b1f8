/*
 * Plays the login manager's side of a handful of D-Bus calls for a test, with canned answers and a
 * log of what was asked. A call comes in through handleMessage, which notes it and builds the
 * reply under a mutex, then passes the reply to the connection object to be sent. For an inhibitor
 * it makes a pipe, gives the client the writing end and keeps the reading end, so that polling
 * later shows whether the client has let go. The outer class forwards to the Manager, and the test
 * reads the results through it from its own thread.
 */
#include "support/logind_standin.h"

#include "platform/unique_fd.h"
#include "support/dbus_standin.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVirtualObject>

#include <mutex>

namespace testing_support {

namespace {

constexpr const char* kService = "org.freedesktop.login1";
constexpr const char* kPath = "/org/freedesktop/login1";
constexpr const char* kInterface = "org.freedesktop.login1.Manager";

// Whether the other end of the pipe is open anywhere: once every copy of it is closed, poll says so.
bool writerOpen(int readEnd) {
    // With a timeout of 0 this never blocks. An empty pipe with a writer has nothing to report, so
    // poll returns 0 and the answer is true. Once the last writer is gone, poll reports POLLHUP,
    // which needs no asking for, and returns 1. A byte written into the pipe would also read as
    // closed.
    pollfd watched{readEnd, POLLIN, 0};
    return ::poll(&watched, 1, 0) == 0;
}

}  // namespace

// The object at logind's path. QtDBus may hand it calls on a thread of its own: what it keeps is behind a
// lock.
class LogindStandIn::Manager : public QDBusVirtualObject {
public:
    Manager(const std::string& address, QString canSuspend, QString canPowerOff)
        : canSuspend_(std::move(canSuspend)),
          canPowerOff_(std::move(canPowerOff)),
          connection_(address, kService, kPath, this) {}

    // Only describes the object to callers that introspect it. handleMessage does not consult it,
    // so a method added there has to be added here by hand.
    QString introspect(const QString&) const override {
        return QStringLiteral(
            "<interface name=\"org.freedesktop.login1.Manager\">"
            "<method name=\"CanSuspend\"><arg type=\"s\" direction=\"out\"/></method>"
            "<method name=\"CanPowerOff\"><arg type=\"s\" direction=\"out\"/></method>"
            "<method name=\"Suspend\"><arg type=\"b\"/></method>"
            "<method name=\"PowerOff\"><arg type=\"b\"/></method>"
            "<method name=\"Inhibit\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"s\"/><arg type=\"s\"/>"
            "<arg type=\"h\" direction=\"out\"/></method>"
            "</interface>");
    }

    // Returning false tells QtDBus that the message was not handled here; true means that a reply,
    // possibly an error, has been passed on.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() != kInterface) {
            return false;
        }
        const QString member = message.member();
        const QVariantList args = message.arguments();
        QDBusMessage reply;
        // Held until the reply has been passed to the connection, so the log and the answers keep
        // the same order. The mutex is not recursive: nothing called below may come back into a
        // method that locks it.
        std::lock_guard lock(mutex_);
        if (member == "CanSuspend" || member == "CanPowerOff") {
            calls_.push_back(member.toStdString());
            reply = message.createReply(member == "CanSuspend" ? canSuspend_ : canPowerOff_);
        } else if ((member == "Suspend" || member == "PowerOff") && message.signature() == "b") {
            // The signature check guarantees one boolean, so args[0] exists. The call is logged
            // before the refusal is looked at, so refused calls appear in the log too.
            calls_.push_back(member.toStdString() + (args[0].toBool() ? " true" : " false"));
            reply =
                refusal_.isEmpty() ? message.createReply() : message.createErrorReply(refusal_, "refused");
        } else if (member == "Inhibit" && message.signature() == "ssss") {
            Inhibitor inhibitor{args[0].toString(), args[1].toString(), args[2].toString(),
                                args[3].toString()};
            // With "idle", "player", "film" and "block" the entry reads "Inhibit idle player film
            // block".
            calls_.push_back(("Inhibit " + inhibitor.what + " " + inhibitor.who + " " + inhibitor.why + " " +
                              inhibitor.mode)
                                 .toStdString());
            int ends[2];
            // A refusal is tested first, so no pipe is made that would then need closing.
            // O_CLOEXEC keeps programs started by the test from inheriting the writing end, which
            // would make the inhibitor look held after the client closed it.
            if (!refusal_.isEmpty() || ::pipe2(ends, O_CLOEXEC) != 0) {
                reply = message.createErrorReply(
                    refusal_.isEmpty() ? QString("org.freedesktop.DBus.Error.Failed") : refusal_, "refused");
            } else {
                // The client gets the writing end; the reading end tells when every copy of it is closed.
                UniqueFd writeEnd(ends[1]);
                // This list and readEnds_ grow together under the lock: entry i of one belongs to
                // entry i of the other.
                inhibitors_.push_back(inhibitor);
                readEnds_.emplace_back(ends[0]);
                // QDBusUnixFileDescriptor duplicates the descriptor, so writeEnd closes only the
                // local copy on leaving the block. Without that close the pipe would never look
                // released.
                reply = message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(writeEnd.get())));
            }
        } else {
            // Also reached by a known name with the wrong signature; such calls are not logged.
            reply = message.createErrorReply(QDBusError::UnknownMethod, member);
        }
        connection_.answer(connection, reply);
        return true;
    }

    bool registered() const { return connection_.registered(); }
    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    std::vector<Inhibitor> inhibitors() const {
        std::lock_guard lock(mutex_);
        // The state is worked out on a copy at each call; the stored entries keep held at false.
        std::vector<Inhibitor> listed = inhibitors_;
        for (std::size_t i = 0; i < listed.size(); ++i) {
            listed[i].held = writerOpen(readEnds_[i].get());
        }
        return listed;
    }
    void refuseWith(const QString& errorName) {
        std::lock_guard lock(mutex_);
        refusal_ = errorName;
    }
    void holdAnswers(bool hold) { connection_.holdAnswers(hold); }
    void flush() { connection_.flush(); }

private:
    QString canSuspend_;
    QString canPowerOff_;
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<Inhibitor> inhibitors_;
    std::vector<UniqueFd> readEnds_;
    QString refusal_;
    // Last: calls arrive only once everything above is made, and no longer while it is dropped.
    StandInConnection connection_;
};

LogindStandIn::LogindStandIn(const std::string& busAddress, QString canSuspend, QString canPowerOff)
    : manager_(std::make_unique<Manager>(busAddress, std::move(canSuspend), std::move(canPowerOff))) {}

// Defined here because unique_ptr needs the complete Manager to delete it, and the header only
// declares it.
LogindStandIn::~LogindStandIn() = default;

bool LogindStandIn::registered() const {
    return manager_->registered();
}

std::vector<std::string> LogindStandIn::calls() const {
    return manager_->calls();
}

std::vector<LogindStandIn::Inhibitor> LogindStandIn::inhibitors() const {
    return manager_->inhibitors();
}

// Polls afresh on each call: with three inhibitors handed out and one closed by the client, the
// result is 2.
int LogindStandIn::held() const {
    int count = 0;
    for (const Inhibitor& inhibitor : inhibitors()) {
        count += inhibitor.held ? 1 : 0;
    }
    return count;
}

void LogindStandIn::refuseWith(const QString& errorName) {
    manager_->refuseWith(errorName);
}

void LogindStandIn::holdAnswers(bool hold) {
    manager_->holdAnswers(hold);
}

void LogindStandIn::flush() {
    manager_->flush();
}

}  // namespace testing_support
