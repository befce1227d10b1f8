// The JSON mapping layer decoding a store reply into each record the client reads. The first byte
// picks the record; the rest is the reply's body.
#include "service/game_info.h"
#include "service/home_data.h"
#include "service/json_mapping.h"
#include "service/order_files.h"
#include "service/order_records.h"
#include "service/service_reply.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

template <typename T>
void decodeReply(const std::string& body) {
    ServiceReply<T> reply;
    try {
        json::decode(body, reply);
    } catch (const json::Error&) {
        // A clear failure is the expected answer to a bad reply.
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 8) {
        case 0:
            decodeReply<HomeData>(body);
            break;
        case 1:
            decodeReply<GameInfo>(body);
            break;
        case 2:
            decodeReply<CreateOrderResult>(body);
            break;
        case 3:
            decodeReply<OrdersData>(body);
            break;
        case 4:
            decodeReply<PayStatus>(body);
            break;
        case 5:
            decodeReply<OrderFilesData>(body);
            break;
        case 6:
            decodeReply<NoData>(body);
            break;
        default:
            decodeReply<StoreOptions>(body);
            break;
    }
    return 0;
}
