#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <string>
#include <tuple>

// The envelope of every decoded store reply. "code" 200 is success (201 for the member-files
// create call), another positive code is a refusal whose "message" the user sees, and 0 or a
// negative code, a missing "code" included, is a failed exchange.
template <typename T>
struct ServiceReply {
    int32_t code = 0;
    std::string message;
    T data{};

    static constexpr auto jsonFields() {
        return std::tuple{json::field("code", &ServiceReply::code),
                          json::field("message", &ServiceReply::message),
                          json::field("data", &ServiceReply::data)};
    }
};

// The payload of replies that carry no "data" worth reading.
struct NoData {
    static constexpr auto jsonFields() { return std::tuple{}; }
};
