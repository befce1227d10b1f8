/*
 * Works out which proxy, login and bypass list a request gets. ProxyEnvironment::read takes a
 * snapshot of the environment, and routeFor uses the snapshot stored in the setting, so a later
 * change of the variables has no effect until they are read again. Fields that a kind of setting
 * does not fill stay empty in the route.
 */
#include "proxy_route.h"

#include "text.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace xldl {

namespace {

std::string variable(const char* lower, const char* upper) {
    for (const char* name : {lower, upper}) {
        // A variable set to nothing counts as unset, so an empty http_proxy still lets HTTP_PROXY
        // apply.
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

// "scheme://host:port", an IPv6 host in brackets.
std::string proxyAddress(std::string_view scheme, const std::string& host, int port) {
    // Without brackets the port would run into the address: "::1" with port 1080 becomes
    // "[::1]:1080".
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(scheme) + "://" + (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace

ProxyEnvironment ProxyEnvironment::read() {
    return {.httpProxy = variable("http_proxy", "HTTP_PROXY"),
            .httpsProxy = variable("https_proxy", "HTTPS_PROXY"),
            .allProxy = variable("all_proxy", "ALL_PROXY"),
            .noProxy = variable("no_proxy", "NO_PROXY")};
}

ProxyRoute routeFor(const ProxySetting& setting, std::string_view url) {
    ProxyRoute route;
    switch (setting.kind) {
        case ProxySetting::Kind::None:
        case ProxySetting::Kind::Unusable:
            break;
        case ProxySetting::Kind::System: {
            const ProxyEnvironment& env = setting.environment;
            // Any address that is not https goes by the http variable; the general one steps in
            // only when the chosen one is empty.
            const std::string& ofScheme = startsWithNoCase(url, "https://") ? env.httpsProxy : env.httpProxy;
            route.proxy = ofScheme.empty() ? env.allProxy : ofScheme;
            route.noProxy = env.noProxy;
            break;
        }
        case ProxySetting::Kind::Http:
        case ProxySetting::Kind::Socks5:
            // socks5h: the proxy resolves the servers' names, which a client behind it often cannot.
            route.proxy = proxyAddress(setting.kind == ProxySetting::Kind::Http ? "http" : "socks5h",
                                       setting.host, setting.port);
            route.user = setting.user;
            route.password = setting.password;
            break;
    }
    return route;
}

bool isProxyHost(std::string_view host) {
    // Brackets are accepted only around something with a colon: "[::1]" passes, "[example]" does
    // not.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
        if (host.find(':') == std::string_view::npos) {
            return false;
        }
    }
    if (host.empty() || host.size() > 253) {
        return false;
    }
    if (host.find(':') != std::string_view::npos) {
        return std::all_of(host.begin(), host.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
        });
    }
    return host.front() != '-' && host.front() != '.' && std::all_of(host.begin(), host.end(), [](char c) {
               return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
           });
}

}  // namespace xldl
