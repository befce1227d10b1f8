#pragma once

#include "service/proxy_route.h"
#include "support/proxy_servers.h"

#include <optional>
#include <utility>

namespace service_testing {

// The store's proxy choice for one scope, then the default again (the system's, read afresh).
class ScopedStoreProxy {
public:
    explicit ScopedStoreProxy(const ProxyChoice& choice) { setStoreProxy(choice); }
    ~ScopedStoreProxy() { setStoreProxy(ProxyChoice{}); }
    ScopedStoreProxy(const ScopedStoreProxy&) = delete;
    ScopedStoreProxy& operator=(const ScopedStoreProxy&) = delete;
};

// The manual choice of `proxy`, with `login` when given.
inline ProxyChoice manualChoice(
    const testing_support::ProxyServer& proxy,
    const std::optional<testing_support::ProxyServer::Login>& login = std::nullopt) {
    ProxyChoice choice;
    choice.mode = ProxyMode::Manual;
    choice.type =
        proxy.kind() == testing_support::ProxyServer::Kind::Http ? ProxyType::Http : ProxyType::Socks5;
    choice.host = "127.0.0.1";
    choice.port = static_cast<uint32_t>(proxy.port());
    if (login) {
        choice.user = login->user;
        choice.password = login->password;
    }
    return choice;
}

}  // namespace service_testing
