#pragma once

#include "service/json_mapping.h"

#include <cstdint>
#include <string>
#include <tuple>

// The argument of the loading window: which request to run. "payment" travels along unread.
struct LoadingRequest {
    int16_t method = 0;
    int16_t payment = 0;

    static constexpr auto jsonFields() {
        return std::tuple{json::field("method", &LoadingRequest::method),
                          json::field("payment", &LoadingRequest::payment)};
    }
};

// The requests the loading window runs, by "method".
namespace loading_method {
inline constexpr int16_t kCatalogue = 0;
inline constexpr int16_t kGameDetails = 1;
inline constexpr int16_t kCreateOrder = 2;
inline constexpr int16_t kMyOrders = 3;
inline constexpr int16_t kCreateMembership = 4;
inline constexpr int16_t kReport = 999;
}  // namespace loading_method

// The compact JSON argument for `method`, e.g. {"method":1,"payment":0}.
inline std::string LoadingArgument(int16_t method) {
    return json::encode(LoadingRequest{method, 0});
}
