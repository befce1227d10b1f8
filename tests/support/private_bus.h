#pragma once

#include "support/run_program.h"
#include "support/temp_home.h"

#include <memory>
#include <string>

namespace testing_support {

// A D-Bus message bus of the test's own: dbus-daemon on a socket in a temporary folder, with nothing on it
// but what the test puts there. It starts no service on demand, so a name nobody owns stays unowned
// instead of starting whatever the machine has installed for it. Runs from construction to destruction.
class PrivateBus {
public:
    // Throws std::runtime_error when dbus-daemon cannot be started.
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    // Whether dbus-daemon is installed (scripts/setup installs it).
    static bool available();

    // Its address, as DBUS_SESSION_BUS_ADDRESS takes it: "unix:path=...".
    const std::string& address() const { return address_; }

private:
    TempDir dir_;
    std::string address_;
    std::unique_ptr<BackgroundProgram> daemon_;
};

}  // namespace testing_support
