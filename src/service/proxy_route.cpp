#include "service/proxy_route.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace {

std::string variable(const char* lower, const char* upper) {
    for (const char* name : {lower, upper}) {
        if (const char* value = std::getenv(name); value != nullptr && *value != '\0') {
            return value;
        }
    }
    return {};
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

struct StoreProxy {
    std::mutex mutex;
    ProxyChoice choice;
    ProxyEnvironment environment = ProxyEnvironment::read();
};

StoreProxy& current() {
    static StoreProxy proxy;
    return proxy;
}

}  // namespace

ProxyEnvironment ProxyEnvironment::read() {
    return {.httpProxy = variable("http_proxy", "HTTP_PROXY"),
            .httpsProxy = variable("https_proxy", "HTTPS_PROXY"),
            .allProxy = variable("all_proxy", "ALL_PROXY"),
            .noProxy = variable("no_proxy", "NO_PROXY")};
}

ProxyRoute routeFor(const ProxyChoice& choice, const ProxyEnvironment& environment, std::string_view url) {
    ProxyRoute route;
    switch (choice.mode) {
        case ProxyMode::None:
            break;
        case ProxyMode::System: {
            const std::string& ofScheme =
                startsWithNoCase(url, "https://") ? environment.httpsProxy : environment.httpProxy;
            route.proxy = ofScheme.empty() ? environment.allProxy : ofScheme;
            route.noProxy = environment.noProxy;
            break;
        }
        case ProxyMode::Manual: {
            if (!isUsable(choice)) {
                route.blocked = true;
                break;
            }
            const std::string host(withoutBrackets(choice.host));
            const bool ipv6 = host.find(':') != std::string::npos;
            // socks5h: the proxy resolves the servers' names, which a client behind it often cannot.
            route.proxy = std::string(choice.type == ProxyType::Http ? "http" : "socks5h") + "://" +
                          (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(choice.port);
            route.user = choice.user;
            route.password = choice.password;
            break;
        }
    }
    return route;
}

void applyProxyRoute(CurlOptions& options, const ProxyRoute& route) {
    if (route.blocked) {
        options.refuse();
        return;
    }
    options.set(CURLOPT_PROXY, route.proxy.c_str());
    options.set(CURLOPT_NOPROXY, route.noProxy.c_str());
    if (!route.user.empty()) {
        options.set(CURLOPT_PROXYUSERNAME, route.user.c_str());
        options.set(CURLOPT_PROXYPASSWORD, route.password.c_str());
    }
}

void setStoreProxy(const ProxyChoice& choice) {
    ProxyEnvironment environment = ProxyEnvironment::read();
    StoreProxy& proxy = current();
    std::lock_guard lock(proxy.mutex);
    proxy.choice = choice;
    proxy.environment = std::move(environment);
}

ProxyChoice storeProxy() {
    StoreProxy& proxy = current();
    std::lock_guard lock(proxy.mutex);
    return proxy.choice;
}

ProxyRoute storeProxyRoute() {
    StoreProxy& proxy = current();
    std::lock_guard lock(proxy.mutex);
    return routeFor(proxy.choice, proxy.environment, "https://");
}
