#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

// Where the proxy's password is kept: the desktop's secret store (the Secret Service, through qtkeychain),
// never a settings file. Every answer comes on the UI thread, possibly before the call returns.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // `found` is false when no secret store answered (none runs, or it would not open); `secret` is
    // empty when it keeps nothing.
    virtual void readProxyPassword(
        std::function<void(bool found, std::optional<std::string> secret)> done) = 0;
    // Keeps `secret` in place of what was kept; an empty one removes that. `kept` is false when no secret
    // store took it.
    virtual void keepProxyPassword(const std::string& secret, std::function<void(bool kept)> done) = 0;
};

// The secret store the client uses: the desktop's, unless a test put another in place.
SecretStore& ProxySecretStore();
void SetProxySecretStore(std::unique_ptr<SecretStore> store);

// Whether a secret store answered the last time one was asked; nothing before it was first asked. Without
// one, the password lasts for the session only.
std::optional<bool> SecretStoreFound();

// Reads the password from the secret store; `done` gets nothing when it keeps none or none answered.
void ReadProxyPassword(std::function<void(std::optional<std::string> secret)> done);
// Keeps the password there (an empty one removes what was kept); `done`, when given, once that is over.
void KeepProxyPassword(const std::string& secret, std::function<void()> done = {});
// Reads the password and waits for the answer, the UI's events handled meanwhile: for start-up, before
// the first request. Empty when nothing is kept or no secret store answered.
std::string WaitForProxyPassword();
