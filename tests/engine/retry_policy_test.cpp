/*
 * Fixes the rules for trying a failed request again: how long to wait, how a Retry-After value is
 * read, and which curl results and HTTP statuses count as passing. The functions get everything as
 * arguments, the jitter included, so the expected delays are exact and no test has to wait.
 */
#include "retry_policy.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

TEST(RetryPolicy, BackOffDoublesUpToItsCapAndHonoursRetryAfter) {
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    struct Case {
        int failures;
        std::optional<seconds> retryAfter;
        milliseconds expected;  // with no spread (jitter 0.5)
    };
    // The delay doubles from one second: 6 failures give 1000 * 2^5 = 32000 ms, and a seventh
    // would give 64000 but is held to the cap of 60000. With 40 failures, plain doubling would no
    // longer fit 32 bits, yet the cap must still come out. A Retry-After of 5 s wins over the
    // shorter back-off of 1 s, but 3600 s is cut to the same cap.
    const std::vector<Case> cases = {
        {1, std::nullopt, milliseconds(1000)},   {2, std::nullopt, milliseconds(2000)},
        {6, std::nullopt, milliseconds(32000)},  {7, std::nullopt, milliseconds(60000)},
        {40, std::nullopt, milliseconds(60000)}, {1, seconds(5), milliseconds(5000)},
        {1, seconds(3600), milliseconds(60000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failures);
        EXPECT_EQ(xldl::retryDelay(c.failures, seconds(60), c.retryAfter, 0.5), c.expected);
    }
    // Jitter runs from 0 to 1 and moves the delay by up to a quarter either way: 1000 ms becomes
    // 750 at 0 and 1250 at 1.
    EXPECT_EQ(xldl::retryDelay(1, seconds(60), std::nullopt, 0.0), milliseconds(750));
    EXPECT_EQ(xldl::retryDelay(1, seconds(60), std::nullopt, 1.0), milliseconds(1250));
    EXPECT_EQ(xldl::retryDelay(7, seconds(60), std::nullopt, 1.0), milliseconds(60000))
        << "spread stays under the cap";
}

TEST(RetryPolicy, RetryAfterIsReadInSecondsOnly) {
    using std::chrono::seconds;
    // A zero is a real value, distinct from no value. Huge numbers are cut to one day, and the
    // date form that HTTP also permits is refused.
    const std::vector<std::pair<const char*, std::optional<seconds>>> cases = {
        {"120", seconds(120)},
        {" 3 ", seconds(3)},
        {"0", seconds(0)},
        {"999999999", seconds(24 * 3600)},
        {"-1", std::nullopt},
        {"1.5", std::nullopt},
        {"Wed, 21 Oct 2026 07:28:00 GMT", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(xldl::parseRetryAfter(text), expected);
    }
}

TEST(RetryPolicy, PassingFaultsAreTriedAgainAndTheAddressesFaultsAreNot) {
    struct Case {
        CURLcode result;
        long status;
        bool transient;
    };
    // With CURLE_HTTP_RETURNED_ERROR the status decides: 408 and 429 pass like the 5xx rows, while
    // 403, 404 and 410 are final. A failed TLS handshake is tried again, but a certificate that
    // fails verification is not.
    const std::vector<Case> cases = {
        {CURLE_COULDNT_CONNECT, 0, true},
        {CURLE_COULDNT_RESOLVE_HOST, 0, true},
        {CURLE_OPERATION_TIMEDOUT, 0, true},
        {CURLE_SSL_CONNECT_ERROR, 0, true},
        {CURLE_RECV_ERROR, 0, true},
        {CURLE_PARTIAL_FILE, 0, true},
        {CURLE_HTTP_RETURNED_ERROR, 500, true},
        {CURLE_HTTP_RETURNED_ERROR, 503, true},
        {CURLE_HTTP_RETURNED_ERROR, 408, true},
        {CURLE_HTTP_RETURNED_ERROR, 429, true},
        {CURLE_HTTP_RETURNED_ERROR, 404, false},
        {CURLE_HTTP_RETURNED_ERROR, 403, false},
        {CURLE_HTTP_RETURNED_ERROR, 410, false},
        {CURLE_URL_MALFORMAT, 0, false},
        {CURLE_PEER_FAILED_VERIFICATION, 0, false},
        {CURLE_TOO_MANY_REDIRECTS, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.result) + " " + std::to_string(c.status));
        EXPECT_EQ(xldl::isTransient(c.result, c.status), c.transient);
    }
}

}  // namespace
