#pragma once

#include "service/json_mapping.h"
#include "service/transport.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One request to the store API host: `path` on it, the body fields as given, and the query fields
// followed by "_time", read now.
TransferResult postStore(std::string_view path, const FormFields& body, FormFields query = {});

// The ids in decimal, in the order held, joined by "," without spaces; empty for none.
std::string joinIds(const std::vector<int32_t>& ids);

// True when the raw header text of a reply mentions "application/json" anywhere, in any header.
bool mentionsJson(std::string_view rawHeader);

// The media type the final answer names in its Content-Type ("image/png"), in lower case; empty without
// one.
std::string contentTypeOf(std::string_view rawHeader);
// How the debug output describes a reply without its bytes: "4711 bytes, image/png".
std::string replySummary(const TransferResult& result);

// What became of a store reply that was read.
enum class ReplyRead {
    NotUsable,   // no answer, or one isUsableReply does not take: the request's own failure path
    Unreadable,  // an answer, but none the client can read: larger than it takes, led away from https,
                 // not JSON, a value of another type, nested too deep
    Decoded,
};

// Writes to the debug output why the reply of `request` (its path, say) cannot be read.
void noteUnreadableReply(std::string_view request, const TransferResult& result, std::string_view reason);

// True, and noted in the debug output, when the client ended the transfer of `request` itself: its reply
// was larger than the client takes, or a redirect led away from https.
bool stoppedReply(std::string_view request, const TransferResult& result);

// Decodes a usable reply of `request` into `reply`. A reply that cannot be read is noted in the debug
// output with the reason; `reply` may then hold some of its fields and is not to be used.
template <typename T>
ReplyRead readReply(std::string_view request, const TransferResult& result, T& reply) {
    if (stoppedReply(request, result)) {
        return ReplyRead::Unreadable;
    }
    if (!isUsableReply(result)) {
        return ReplyRead::NotUsable;
    }
    try {
        json::decode(result.body, reply);
    } catch (const json::Error& error) {
        noteUnreadableReply(request, result, error.what());
        return ReplyRead::Unreadable;
    }
    return ReplyRead::Decoded;
}
