/*
 * Decides whether a failed transfer is worth repeating and how long to wait before that.
 * retryDelay combines a doubling delay with the server's own wish, which parseRetryAfter reads
 * from the header value. The caller counts the failures and supplies the jitter, so equal input
 * gives equal results.
 */
#include "retry_policy.h"

#include "http_headers.h"

#include <algorithm>

namespace xldl {

namespace {

constexpr std::chrono::milliseconds kFirstDelay{1000};

}  // namespace

std::chrono::milliseconds retryDelay(int failures, std::chrono::seconds cap,
                                     std::optional<std::chrono::seconds> retryAfter, double jitter) {
    const std::chrono::milliseconds capped = cap;
    std::chrono::milliseconds delay = kFirstDelay;
    // One failure waits 1 s, three wait 4 s. Stopping at the cap also keeps a large count from
    // overflowing the delay.
    for (int i = 1; i < failures && delay < capped; ++i) {
        delay *= 2;
    }
    delay = std::min(delay, capped);
    // Jitter from 0 to 1 becomes a factor from 0.75 to 1.25, so 4 s spreads over 3 to 5 s; this
    // can pass the cap, which is therefore applied again below.
    const auto spread = std::chrono::milliseconds(static_cast<long long>(
        static_cast<double>(delay.count()) * (0.75 + 0.5 * std::clamp(jitter, 0.0, 1.0))));
    if (retryAfter) {
        // The server can lengthen the wait but not beyond the cap: with a cap of 60 s, a wish for
        // 120 s gives 60 s.
        return std::min(std::max<std::chrono::milliseconds>(spread, *retryAfter), capped);
    }
    return std::min(spread, capped);
}

bool isTransient(CURLcode result, long httpStatus) {
    switch (result) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
        case CURLE_PROXY:
        case CURLE_OPERATION_TIMEDOUT:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return true;
        case CURLE_HTTP_RETURNED_ERROR:
            return httpStatus >= 500 || httpStatus == 408 || httpStatus == 429;
        default:
            return false;
    }
}

std::optional<std::chrono::seconds> parseRetryAfter(std::string_view value) {
    // The header's date form is not a decimal number and yields nullopt.
    const auto seconds = parseDecimal(value);
    if (!seconds) {
        return std::nullopt;
    }
    // Limited to one day, which also keeps the later conversion to milliseconds from overflowing.
    return std::chrono::seconds(std::min<int64_t>(*seconds, 24 * 3600));
}

}  // namespace xldl
