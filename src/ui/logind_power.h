#pragma once

#include "platform/user_texts.h"

#include "platform/unique_fd.h"
#include "ui/power_control.h"

#include <QDBusConnection>
#include <QObject>

#include <functional>

// The machine's power through logind (org.freedesktop.login1's Manager) on a bus. Whether the user may
// suspend or power off is asked ahead (CanSuspend, CanPowerOff: "yes" or "challenge", which a password
// settles, allow it). Suspend and PowerOff go with interactive authorisation, so that the system's policy
// (polkit) decides and may ask the user; no rights of the client's own are needed. An idle inhibitor keeps
// the machine from suspending for being idle while downloads run, and closing its descriptor lets it go:
// only idleness, since a user who closes the lid or suspends from the desktop means it. Every call is
// asynchronous, so a bus without logind costs the window nothing: nothing is allowed and nothing is held.
// UI thread.
class LogindPower : public QObject, public PowerControl {
public:
    explicit LogindPower(QDBusConnection bus);
    ~LogindPower() override;

    void refresh() override;
    bool canSuspend() const override { return canSuspend_; }
    bool canPowerOff() const override { return canPowerOff_; }
    void keepAwake(bool keep) override;
    void suspend(std::function<void()> refused) override;
    void powerOff(std::function<void()> refused) override;

    // What the inhibitor tells those who list them (systemd-inhibit --list).
    static constexpr const char* kInhibitWhat = "idle";
    static constexpr const char* kInhibitWho = "Tavrinel2";
    static constexpr const char* kInhibitWhy = TAV_TEXT("LogindPower", "正在下载");

private:
    void Ask(const char* method, bool LogindPower::*answer);
    void Inhibit();
    void Act(const char* method, std::function<void()> refused);

    QDBusConnection bus_;
    bool canSuspend_ = false;
    bool canPowerOff_ = false;
    int asking_ = 0;  // answers still to come
    // What the downloads want, and whether an Inhibit call is out: its answer is kept only if they still do.
    bool awake_ = false;
    bool inhibiting_ = false;
    UniqueFd inhibitor_;
};

// The bus where logind is asked: the system bus, unless TAVRINEL_LOGIN1_BUS names the address of another
// (a test's stand-in lives on a bus of its own), or is "off" for none at all.
QDBusConnection Login1Bus();
