#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// How the client reaches the store, its pictures and the file hosts: as the user chose in the settings.
enum class ProxyMode : uint32_t {
    None = 0,    // straight, whatever the environment says
    System = 1,  // as the session's proxy variables say (http_proxy, https_proxy, all_proxy, no_proxy)
    Manual = 2,  // through the proxy named here
};

enum class ProxyType { Http, Socks5 };

struct ProxyChoice {
    ProxyMode mode = ProxyMode::System;
    ProxyType type = ProxyType::Http;
    std::string host;  // a host name or an IP address; an IPv6 address with or without brackets
    uint32_t port = 0;
    std::string user;      // empty: the proxy is used without a login
    std::string password;  // kept in the secret store, never in the settings
    bool operator==(const ProxyChoice&) const = default;
};

// Whether `host` can name a proxy: a host name of letters, digits, dots, hyphens and underscores, or an
// IP address (IPv6 with or without brackets), at most 253 characters.
bool isProxyHost(std::string_view host);
inline bool isProxyPort(uint32_t port) {
    return port >= 1 && port <= 65535;
}
// A manual choice with a usable host and port; any other mode needs neither.
bool isUsable(const ProxyChoice& choice);
// The host without the brackets an IPv6 address may come in.
std::string_view withoutBrackets(std::string_view host);

// The names the settings store the type by.
inline constexpr const char* kProxyTypeHttp = "http";
inline constexpr const char* kProxyTypeSocks5 = "socks5";
