#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The desktop's notification service as a test needs it, on a bus of the test's own (PrivateBus): it owns
// org.freedesktop.Notifications, answers Notify, GetCapabilities, GetServerInformation and
// CloseNotification, keeps what it was sent, and sends ActionInvoked and NotificationClosed when the test
// says. Its answers can be held back, as a slow service's are. Made and used on the test's thread.
class NotificationStandIn {
public:
    // What one Notify call carried, and the id it was given.
    struct Notice {
        QString appName;
        uint replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };

    // Says it reads the body as markup when `capabilities` has "body-markup".
    explicit NotificationStandIn(const std::string& busAddress,
                                 QStringList capabilities = {"actions", "body"});
    ~NotificationStandIn();
    NotificationStandIn(const NotificationStandIn&) = delete;
    NotificationStandIn& operator=(const NotificationStandIn&) = delete;

    // Whether it owns the service's name on the bus.
    bool registered() const;
    std::vector<Notice> notices() const;
    // How often it was asked GetCapabilities.
    int capabilityQuestions() const;
    // Calls answered or held back so far.
    int calls() const;
    // While held, calls are taken and not answered; letting go answers them in their order.
    void holdAnswers(bool hold);
    void invokeAction(uint id, const QString& actionKey);
    void close(uint id, uint reason = 2);
    // Returns once the bus has passed on everything the service sent before.
    void flush();

private:
    class Service;
    std::unique_ptr<Service> service_;
};

}  // namespace testing_support
