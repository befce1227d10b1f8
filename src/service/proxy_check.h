#pragma once

#include "service/proxy_choice.h"

#include <chrono>

// What one try of the store through a proxy choice brought.
enum class ProxyCheck {
    Fine,        // the store answered
    Refused,     // nothing took the connection at the proxy's address, or the proxy would not go on
    NeedsLogin,  // the proxy wants a user name and password, and none was given
    WrongLogin,  // the proxy turned the user name or password down
    // No proxy answered there: a name that is not found, a silent address, or something that is no proxy.
    Unreachable,
    StoreUnreachable,  // the way was open, but the store did not answer
    Untrusted,         // the store's certificate did not pass: what answered is not the store
};

// The limits of one try. Tests shorten them.
struct ProxyCheckLimits {
    std::chrono::seconds connect{10};
    std::chrono::seconds total{15};
};

// Asks the store's address once through `choice`, as every store request would go with it; any answer
// of the store's is fine. Blocks the calling thread (never the UI's) until the answer or a limit, or
// soon after cancelStoreTransfers.
ProxyCheck checkProxy(const ProxyChoice& choice, const ProxyCheckLimits& limits = {});
