#pragma once

#include <QString>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// logind's Manager (org.freedesktop.login1) as a test needs it, on a bus of the test's own (PrivateBus),
// so that no test ever reaches the machine's: it answers CanSuspend and CanPowerOff as it is told, notes
// Suspend and PowerOff without doing anything, and hands out inhibitors whose descriptors it watches, as
// logind does, to see when the client closes them. Made and used on the test's thread.
class LogindStandIn {
public:
    struct Inhibitor {
        QString what;
        QString who;
        QString why;
        QString mode;
        bool held = false;  // the client still has its descriptor open
    };

    LogindStandIn(const std::string& busAddress, QString canSuspend = "yes", QString canPowerOff = "yes");
    ~LogindStandIn();
    LogindStandIn(const LogindStandIn&) = delete;
    LogindStandIn& operator=(const LogindStandIn&) = delete;

    bool registered() const;
    // Every call in order, with its arguments: "CanSuspend", "Suspend true", "Inhibit idle ...".
    std::vector<std::string> calls() const;
    // Every inhibitor handed out, in order.
    std::vector<Inhibitor> inhibitors() const;
    // How many of them are held now.
    int held() const;
    // From now on Suspend, PowerOff and Inhibit answer with this error (empty: they succeed again).
    void refuseWith(const QString& errorName);
    // While held, calls are taken and not answered; letting go answers them in their order.
    void holdAnswers(bool hold);
    // Returns once the bus has passed on everything the stand-in sent before.
    void flush();

private:
    class Manager;
    std::unique_ptr<Manager> manager_;
};

}  // namespace testing_support
