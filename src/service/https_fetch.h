#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>

// The limits of one fetch. Every one must be set: a transfer always ends by itself.
struct FetchLimits {
    std::chrono::seconds connect;
    std::chrono::seconds silent;  // nothing received for this long (libcurl notices up to ~5 s later)
    std::chrono::seconds total;
    std::size_t maxBytes;  // a longer body ends the transfer
};

enum class FetchFailure {
    None,
    Refused,    // not an https address, or redirected away from https or more than 50 times
    Untrusted,  // the server's certificate or host name did not pass, or the CA file cannot be read
    NoAnswer,   // no server, a transfer cut off or silent, a time limit reached
    Status,     // an answer outside 200-299
    TooLarge,   // more than maxBytes
    Stopped,    // the caller asked it to stop
};

struct FetchResult {
    std::string body;  // as received; empty after a failure
    FetchFailure failure = FetchFailure::None;
};

// One GET of a web resource (a picture, say) under the client's HTTPS rules (https_policy.h). Blocks the
// calling thread; ends soon after `stop` is set, which libcurl looks at about once a second, also while
// nothing arrives.
FetchResult fetchOverHttps(const std::string& url, const FetchLimits& limits, const std::atomic<bool>& stop);
