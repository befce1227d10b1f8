#include "service/proxy_check.h"

#include "service/curl_library.h"
#include "service/https_policy.h"
#include "service/proxy_route.h"
#include "service/store_settings.h"
#include "service/transport.h"

#include <string>

namespace {

size_t discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

int stopWhenCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return storeTransfersCancelled() ? 1 : 0;
}

// How the try ended: libcurl's result, the HTTP proxy's answer to the tunnel (0 without one) and the
// SOCKS proxy's error (CURLPX_OK without one).
ProxyCheck outcomeOf(CURLcode result, long tunnelStatus, long socksError, bool proxied, bool loginGiven) {
    if (result == CURLE_OK) {
        return ProxyCheck::Fine;
    }
    const ProxyCheck login = loginGiven ? ProxyCheck::WrongLogin : ProxyCheck::NeedsLogin;
    // Some proxies say 401 rather than 407 to a wrong login; neither can come from the store here.
    if (tunnelStatus == 407 || tunnelStatus == 401) {
        return login;
    }
    if (tunnelStatus >= 500) {
        return ProxyCheck::StoreUnreachable;  // it could not reach the store
    }
    if (tunnelStatus >= 300) {
        return ProxyCheck::Refused;  // 403 and the like: not allowed there
    }
    if (result == CURLE_PROXY) {
        switch (socksError) {
            case CURLPX_NO_AUTH:
                return login;
            case CURLPX_USER_REJECTED:
                return ProxyCheck::WrongLogin;
            case CURLPX_REPLY_NOT_ALLOWED:
                return ProxyCheck::Refused;
            case CURLPX_REPLY_CONNECTION_REFUSED:
            case CURLPX_REPLY_HOST_UNREACHABLE:
            case CURLPX_REPLY_NETWORK_UNREACHABLE:
            case CURLPX_REPLY_TTL_EXPIRED:
            case CURLPX_REPLY_GENERAL_SERVER_FAILURE:
            case CURLPX_RESOLVE_HOST:
                return ProxyCheck::StoreUnreachable;
            default:
                return ProxyCheck::Unreachable;
        }
    }
    switch (result) {
        case CURLE_COULDNT_CONNECT:
            return proxied ? ProxyCheck::Refused : ProxyCheck::StoreUnreachable;
        case CURLE_COULDNT_RESOLVE_PROXY:
            return ProxyCheck::Unreachable;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return ProxyCheck::Untrusted;
        default:
            // Without a tunnel the proxy never said it was one.
            return proxied && tunnelStatus == 0 && socksError == CURLPX_OK &&
                           result != CURLE_COULDNT_RESOLVE_HOST
                       ? ProxyCheck::Unreachable
                       : ProxyCheck::StoreUnreachable;
    }
}

}  // namespace

ProxyCheck checkProxy(const ProxyChoice& choice, const ProxyCheckLimits& limits) {
    const std::string url = storeUrl("/");
    const ProxyRoute route = routeFor(choice, ProxyEnvironment::read(), url);
    const CurlLibrary* library = curlLibrary();
    if (library == nullptr || storeTransfersCancelled()) {
        return ProxyCheck::StoreUnreachable;
    }
    if (route.blocked) {
        return ProxyCheck::Unreachable;
    }
    EasyHandle curl(library->easyInit(), EasyCleanup{library});
    if (!curl) {
        return ProxyCheck::StoreUnreachable;
    }
    CurlOptions options(*library, curl.get());
    applyHttpsPolicy(options, route);
    options.set(CURLOPT_URL, url.c_str());
    options.set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
    options.set(CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
    options.set(CURLOPT_WRITEFUNCTION, discard);
    options.set(CURLOPT_NOPROGRESS, 0L);
    options.set(CURLOPT_XFERINFOFUNCTION, &stopWhenCancelled);
    if (!options.ok()) {
        return ProxyCheck::StoreUnreachable;
    }
    const CURLcode result = library->easyPerform(curl.get());
    long tunnelStatus = 0;
    long socksError = CURLPX_OK;
    library->easyGetinfo(curl.get(), CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
    library->easyGetinfo(curl.get(), CURLINFO_PROXY_ERROR, &socksError);
    // A login may come with the proxy's address from the environment ("http://user:password@host").
    const bool loginGiven = !route.user.empty() || route.proxy.find('@') != std::string::npos;
    return outcomeOf(result, tunnelStatus, socksError, !route.proxy.empty(), loginGiven);
}
