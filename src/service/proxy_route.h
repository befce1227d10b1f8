#pragma once

#include "service/curl_library.h"
#include "service/proxy_choice.h"

#include <string>
#include <string_view>

// The proxy variables of the session's environment as they were at one moment; each the lower-case
// variable when it is set, else the upper-case one.
struct ProxyEnvironment {
    std::string httpProxy;   // http_proxy
    std::string httpsProxy;  // https_proxy
    std::string allProxy;    // all_proxy
    std::string noProxy;     // no_proxy
    static ProxyEnvironment read();
};

// What one transfer is given: the proxy ("" for none, which also keeps libcurl from reading the
// environment on its own), its login and the hosts that go straight. A blocked route has no way at all
// (a manual choice without a usable proxy): the transfer is not made rather than made straight.
struct ProxyRoute {
    std::string proxy;
    std::string user;
    std::string password;
    std::string noProxy;
    bool blocked = false;
};

// The route of a request for `url`: in the system mode https_proxy for https addresses, http_proxy for
// http ones, all_proxy when that is not set, and no_proxy's hosts straight; in the manual mode the
// chosen proxy for every host.
ProxyRoute routeFor(const ProxyChoice& choice, const ProxyEnvironment& environment, std::string_view url);

// Sets the route on a handle; a blocked one makes the options fail.
void applyProxyRoute(CurlOptions& options, const ProxyRoute& route);

// The choice every store request and picture goes by from now on, at once; the system mode reads the
// environment now. Until it is first set, the system mode with the environment of the first request.
void setStoreProxy(const ProxyChoice& choice);
ProxyChoice storeProxy();
// The route of a store request (an https address) under that choice.
ProxyRoute storeProxyRoute();
