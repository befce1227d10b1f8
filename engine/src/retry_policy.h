#pragma once

#include <curl/curl.h>

#include <chrono>
#include <optional>
#include <string_view>

namespace xldl {

// How long a connection waits before its next try after `failures` tries in a row brought nothing:
// one second, doubling up to `cap`, spread by a quarter either way (but never past the cap) so that
// connections that failed together do not come back together. A server's Retry-After is honoured up to the
// same cap.
std::chrono::milliseconds retryDelay(int failures, std::chrono::seconds cap,
                                     std::optional<std::chrono::seconds> retryAfter, double jitter);

// Whether a transfer that ended with `result` (and `httpStatus`, for an HTTP error) may go better when
// tried again: connections refused, reset, cut or timed out, names not found, TLS handshakes broken
// off, a SOCKS proxy that could not go on (its login refused is told apart before), 5xx, 408 and 429.
// Anything else is the address's fault and fails the task at once.
bool isTransient(CURLcode result, long httpStatus);

// "Retry-After: 120" in seconds; the date form is not honoured (the back-off applies).
std::optional<std::chrono::seconds> parseRetryAfter(std::string_view value);

}  // namespace xldl
