#include "ui/power_control.h"

#include "ui/logind_power.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

PowerControl*& replacement() {
    static PowerControl* current = nullptr;
    return current;
}

}  // namespace

PowerControl& SystemPower() {
    if (replacement() != nullptr) {
        return *replacement();
    }
    // Owned by the application object, so that it goes before the bus connections do.
    static QPointer<LogindPower> logind;
    if (logind == nullptr) {
        logind = new LogindPower(Login1Bus());
        logind->setParent(QCoreApplication::instance());
    }
    return *logind;
}

void SetPowerControl(PowerControl* power) {
    replacement() = power;
}
