#pragma once

#include "support/scoped_env.h"

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>

namespace testing_support {

// A private D-Bus session bus for one test, from a configuration of its own that starts no service on
// demand, with the desktop's real secret store on it when asked for: gnome-keyring's Secret Service,
// unlocked, keeping its keyrings in a temporary home. DBUS_SESSION_BUS_ADDRESS points at the bus for the
// object's life, so nothing in the test reaches the session's own bus; DISPLAY is unset, so nothing starts
// a bus of its own for lack of one. Both daemons are the test's children, ended by their ids.
class SecretServiceBus {
public:
    // Throws std::runtime_error when the bus or the secret store cannot be started.
    explicit SecretServiceBus(bool withSecretStore);
    ~SecretServiceBus();
    SecretServiceBus(const SecretServiceBus&) = delete;
    SecretServiceBus& operator=(const SecretServiceBus&) = delete;

    // Whether dbus-daemon and gnome-keyring-daemon are installed.
    static bool available();

    const std::string& address() const { return address_; }

private:
    void startSecretStore();
    bool nameOwned(const std::string& name) const;
    void stop();

    std::filesystem::path dir_;
    std::string address_;
    pid_t bus_ = -1;
    pid_t keyring_ = -1;
    std::unique_ptr<ScopedEnv> busEnv_;
    std::unique_ptr<ScopedEnv> noDisplay_;
};

}  // namespace testing_support
