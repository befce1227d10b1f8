#include "service/https_policy.h"

#include "service/store_settings.h"

#include <string>

namespace {

constexpr const char* kUserAgent = "Tavrinel2.0";
constexpr long kMaxRedirects = 50;

}  // namespace

void applyHttpsPolicy(CurlOptions& options) {
    applyHttpsPolicy(options, storeProxyRoute());
}

void applyHttpsPolicy(CurlOptions& options, const ProxyRoute& route) {
    // Transfers run on worker threads: libcurl must not use signals for its time-outs there.
    options.set(CURLOPT_NOSIGNAL, 1L);
    options.set(CURLOPT_PROTOCOLS_STR, "https");
    options.set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
    options.set(CURLOPT_FOLLOWLOCATION, 1L);
    options.set(CURLOPT_MAXREDIRS, kMaxRedirects);
    options.set(CURLOPT_USERAGENT, kUserAgent);

    options.set(CURLOPT_SSL_VERIFYPEER, 1L);
    options.set(CURLOPT_SSL_VERIFYHOST, 2L);
    // libcurl keeps its own copy of the path.
    if (const std::string trustedCa = caFile(); !trustedCa.empty()) {
        options.set(CURLOPT_CAINFO, trustedCa.c_str());
        options.set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    applyProxyRoute(options, route);
}
