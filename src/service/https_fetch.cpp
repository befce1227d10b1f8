/*
 * Performs one blocking GET with libcurl and reduces its outcome to a body or a single reason for
 * failure. The callbacks collect the bytes and watch the stop flag while the transfer runs; ending
 * it early from either makes libcurl return an error code, which failureOf translates. A body
 * received before a failure is dropped.
 */
#include "service/https_fetch.h"

#include "service/curl_library.h"
#include "service/https_policy.h"

#include <utility>

namespace {

struct Body {
    std::string bytes;
    std::size_t maxBytes = 0;
    bool tooLarge = false;
};

std::size_t appendBody(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    // Checked before appending, so the cap is exact: with 90 bytes held and a cap of 100, a piece
    // of 10 is kept and one of 11 ends the transfer.
    if (body->bytes.size() + size * count > body->maxBytes) {
        body->tooLarge = true;
        return 0;  // ends the transfer
    }
    body->bytes.append(data, size * count);
    return size * count;
}

// A non-zero return makes libcurl end with CURLE_ABORTED_BY_CALLBACK, reported as Stopped.
int stopWhenAsked(void* stop, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(stop)->load() ? 1 : 0;
}

FetchFailure failureOf(CURLcode code, const Body& body) {
    switch (code) {
        case CURLE_OK:
            return FetchFailure::None;
        case CURLE_UNSUPPORTED_PROTOCOL:
        case CURLE_URL_MALFORMAT:
        case CURLE_TOO_MANY_REDIRECTS:
            return FetchFailure::Refused;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return FetchFailure::Untrusted;
        case CURLE_ABORTED_BY_CALLBACK:
            return FetchFailure::Stopped;
        case CURLE_WRITE_ERROR:
            // libcurl gives the same code for each refused write; the flag tells the cap from
            // other causes.
            return body.tooLarge ? FetchFailure::TooLarge : FetchFailure::NoAnswer;
        default:
            return FetchFailure::NoAnswer;
    }
}

}  // namespace

FetchResult fetchOverHttps(const std::string& url, const FetchLimits& limits, const std::atomic<bool>& stop) {
    const CurlLibrary* library = curlLibrary();
    if (library == nullptr) {
        return {{}, FetchFailure::NoAnswer};
    }
    EasyHandle curl(library->easyInit(), EasyCleanup{library});
    if (!curl) {
        return {{}, FetchFailure::NoAnswer};
    }
    Body body;
    body.maxBytes = limits.maxBytes;
    CurlOptions options(*library, curl.get());
    applyHttpsPolicy(options);
    options.set(CURLOPT_URL, url.c_str());
    // The option is read as a long from variable arguments, so the count must be cast to exactly
    // that type.
    options.set(CURLOPT_CONNECTTIMEOUT, static_cast<long>(limits.connect.count()));
    // Together with the next option: under 1 byte per second for the silent time ends the
    // transfer.
    options.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    options.set(CURLOPT_LOW_SPEED_TIME, static_cast<long>(limits.silent.count()));
    options.set(CURLOPT_TIMEOUT, static_cast<long>(limits.total.count()));
    options.set(CURLOPT_WRITEFUNCTION, appendBody);
    options.set(CURLOPT_WRITEDATA, &body);
    // Without this libcurl never calls the progress function, and the stop flag would go
    // unnoticed.
    options.set(CURLOPT_NOPROGRESS, 0L);
    options.set(CURLOPT_XFERINFOFUNCTION, stopWhenAsked);
    options.set(CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&stop));
    // One refused option is enough to give up, so no transfer runs with part of the HTTPS rules or
    // limits unset.
    if (!options.ok()) {
        return {{}, FetchFailure::NoAnswer};
    }
    if (const FetchFailure failure = failureOf(library->easyPerform(curl.get()), body);
        failure != FetchFailure::None) {
        return {{}, failure};
    }
    long status = 0;
    if (library->easyGetinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        return {{}, FetchFailure::NoAnswer};
    }
    // An HTTP error such as 404 is a successful transfer to libcurl, so the status needs its own
    // test.
    if (status < 200 || status > 299) {
        return {{}, FetchFailure::Status};
    }
    return {std::move(body.bytes), FetchFailure::None};
}
