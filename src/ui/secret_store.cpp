#include "ui/secret_store.h"

#include <QEventLoop>

#include <utility>

// The desktop's secret store, defined beside its library (secret_store_keychain.cpp).
std::unique_ptr<SecretStore> MakeDesktopSecretStore();

namespace {

std::unique_ptr<SecretStore>& installed() {
    static std::unique_ptr<SecretStore> store;
    return store;
}

std::optional<bool>& found() {
    static std::optional<bool> answered;
    return answered;
}

}  // namespace

SecretStore& ProxySecretStore() {
    if (!installed()) {
        installed() = MakeDesktopSecretStore();
    }
    return *installed();
}

void SetProxySecretStore(std::unique_ptr<SecretStore> store) {
    installed() = std::move(store);
    found().reset();
}

std::optional<bool> SecretStoreFound() {
    return found();
}

void ReadProxyPassword(std::function<void(std::optional<std::string> secret)> done) {
    ProxySecretStore().readProxyPassword(
        [done = std::move(done)](bool storeFound, std::optional<std::string> secret) {
            found() = storeFound;
            done(std::move(secret));
        });
}

void KeepProxyPassword(const std::string& secret, std::function<void()> done) {
    ProxySecretStore().keepProxyPassword(secret, [done = std::move(done)](bool kept) {
        found() = kept;
        if (done) {
            done();
        }
    });
}

std::string WaitForProxyPassword() {
    // The answer may come within the call; the loop runs only when it has not come yet.
    auto answer = std::make_shared<std::optional<std::string>>();
    auto answered = std::make_shared<bool>(false);
    QEventLoop loop;
    ReadProxyPassword([answer, answered, &loop](std::optional<std::string> secret) {
        *answer = std::move(secret);
        *answered = true;
        loop.quit();
    });
    if (!*answered) {
        loop.exec();
    }
    return answer->value_or(std::string());
}
