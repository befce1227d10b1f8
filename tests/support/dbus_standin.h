#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>

#include <mutex>
#include <string>
#include <vector>

class QDBusVirtualObject;

namespace testing_support {

// A stand-in service's own connection to a bus of the test's (PrivateBus): it serves `object` at `path`
// under the well-known name `service` from construction to destruction, and its answers can be held back,
// as a slow service's are. Made last and dropped first by the object it serves, so that no call reaches
// that object half made. Answers may be sent from QtDBus's own thread: what it keeps is behind a lock.
class StandInConnection {
public:
    StandInConnection(const std::string& busAddress, const QString& service, const QString& path,
                      QDBusVirtualObject* object);
    ~StandInConnection();
    StandInConnection(const StandInConnection&) = delete;
    StandInConnection& operator=(const StandInConnection&) = delete;

    // Whether it serves the object and owns the service's name.
    bool registered() const { return registered_; }
    QDBusConnection& bus() { return bus_; }
    // Sends `reply` on `connection`, or keeps it while answers are held.
    void answer(const QDBusConnection& connection, const QDBusMessage& reply);
    // While held, calls are taken and not answered; letting go answers them in their order.
    void holdAnswers(bool hold);
    // Returns once the bus has passed on everything sent on this connection before.
    void flush();

private:
    QString name_;
    QString service_;
    QString path_;
    QDBusConnection bus_;
    bool registered_ = false;
    std::mutex mutex_;
    std::vector<QDBusMessage> held_;
    bool hold_ = false;
};

}  // namespace testing_support
