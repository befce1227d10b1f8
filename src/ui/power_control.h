#pragma once

#include <functional>

// The machine's power as the client uses it around the end of its downloads. Tests put one of their own
// in place.
class PowerControl {
public:
    virtual ~PowerControl() = default;
    // Asks again whether the user may suspend and power off the machine; the answers come later.
    virtual void refresh() = 0;
    // As last answered: false before any answer, and where nothing can tell.
    virtual bool canSuspend() const = 0;
    virtual bool canPowerOff() const = 0;
    // Keeps the machine from falling asleep while it is idle, or lets it again.
    virtual void keepAwake(bool keep) = 0;
    // Ask the machine to suspend or power off, leaving it to the system's policy to allow it; `refused`
    // runs on the UI thread when the machine said no.
    virtual void suspend(std::function<void()> refused) = 0;
    virtual void powerOff(std::function<void()> refused) = 0;
};

// The power in use: logind (logind_power.h), reached at the first use, unless a replacement is set. UI
// thread.
PowerControl& SystemPower();
// Puts `replacement` in place of logind while it is set; null puts logind back.
void SetPowerControl(PowerControl* replacement);
