#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Ordered (key, value) pairs of a form body or a query.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// Why the client ended a transfer the store answered. Not a network fault: trying again brings the same.
enum class TransferStop {
    None,
    TooLarge,   // more than TransferLimits::maxBodyBytes
    LeftHttps,  // redirected to an address that is not https
};

// What one store request brought back.
struct TransferResult {
    int32_t status = 0;     // HTTP status; 0 when no complete HTTP answer arrived
    std::string body;       // as received, not decoded
    std::string rawHeader;  // status line and header lines of the final answer, as received
    // Set when the client ended the transfer itself; the rest is then as for no answer (status 0,
    // nothing kept).
    TransferStop stoppedBy = TransferStop::None;
};

// Percent-encodes every byte outside A-Z a-z 0-9 - . _ ~ and joins the pairs with "&".
std::string formEncode(const FormFields& fields);
// The same encoding for one text, for example a path segment.
std::string percentEncode(std::string_view text);

// One blocking POST of a form body. The query fields follow "?", or "&" when `url` has a query already.
// Transport failures come back as status 0, never as an error. Besides its connect time-out, a request
// ends when nothing arrives for a few seconds or when it takes longer than a store reply ever should
// (see TransferLimits), and when the program cancels every request because it is quitting.
TransferResult postForm(const std::string& url, const FormFields& bodyFields, const FormFields& queryFields);

// The limits of every store request. Tests shorten them.
struct TransferLimits {
    long connectSeconds = 120;
    long silentSeconds = 10;  // nothing received for this long (libcurl notices up to ~5 s later)
    long totalSeconds = 30;
    // Well above any reply of the store (a catalogue of 100,000 games is about 16 MB), and low enough
    // that a reply never costs the client more memory than it can spare.
    size_t maxBodyBytes = size_t{64} << 20;
};
TransferLimits transferLimits();
void setTransferLimits(const TransferLimits& limits);

// Ends every store request under way within about a second, and makes later ones fail at once: the
// program is quitting and waits for nothing on the network.
void cancelStoreTransfers();
// For tests: requests may run again.
void resumeStoreTransfers();
// Whether cancelStoreTransfers was called (and requests were not resumed since).
bool storeTransfersCancelled();

// True when `url` names the https scheme, in any letter case.
bool isHttpsUrl(std::string_view url);

// A status of 200 to 206 and a body longer than 10 bytes.
bool isUsableReply(const TransferResult& result);
