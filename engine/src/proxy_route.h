#pragma once

#include <string>
#include <string_view>

namespace xldl {

// The proxy variables of the environment as they were at one moment; each the lower-case variable when
// it is set, else the upper-case one.
struct ProxyEnvironment {
    std::string httpProxy;   // http_proxy
    std::string httpsProxy;  // https_proxy
    std::string allProxy;    // all_proxy
    std::string noProxy;     // no_proxy
    static ProxyEnvironment read();
    bool operator==(const ProxyEnvironment&) const = default;
};

// How the engine's connections reach the servers, as the caller last set it.
struct ProxySetting {
    enum class Kind { None, System, Http, Socks5, Unusable };
    Kind kind = Kind::System;
    std::string host;  // an IPv6 address without brackets
    int port = 0;
    std::string user;  // empty: no login
    std::string password;
    ProxyEnvironment environment;  // what Kind::System goes by
    bool operator==(const ProxySetting&) const = default;
};

// What one request is given: the proxy ("" for none, which also keeps libcurl from looking at the
// environment itself), its login and the hosts that go straight.
struct ProxyRoute {
    std::string proxy;
    std::string user;
    std::string password;
    std::string noProxy;
};

// The route of a request for `url` under `setting`; Kind::Unusable has none (the caller starts nothing).
ProxyRoute routeFor(const ProxySetting& setting, std::string_view url);

// Whether `host` can name a proxy: a host name of letters, digits, dots, hyphens and underscores, or an
// IP address (IPv6 with or without brackets), at most 253 characters.
bool isProxyHost(std::string_view host);

}  // namespace xldl
