#pragma once

#include "support/https_test_server.h"

#include <string>
#include <utility>
#include <vector>

namespace testing_support {

// 200 MB, sent with its length or in chunks without one: more than any store reply can be.
inline Reply hugeReply(bool chunked = false) {
    Reply huge;
    huge.body = R"({"code":200,"message":")" + std::string(1 << 20, 'x');
    huge.repeat = 200;
    huge.chunked = chunked;
    return huge;
}

// Answers that arrive whole, yet no request can use: what a proxy, a broken store or a hostile one may
// send. Each request's own table adds wrong types of its own.
struct UnreadableReply {
    const char* name;
    Reply reply;
};

inline std::vector<UnreadableReply> unreadableReplies() {
    auto answer = [](std::string body, std::string type = "application/json") {
        Reply r;
        r.body = std::move(body);
        r.contentType = std::move(type);
        return r;
    };
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    return {
        {"not json", answer("<html><body>维护中</body></html>", "text/html")},
        {"json cut off", answer(R"({"code":200,"message":"ok","data":{)")},
        {"code of another type", answer(R"({"code":"200","message":"ok"})")},
        {"message of another type", answer(R"({"code":403,"message":["拒绝"]})")},
        {"nested 100,000 deep", answer(R"({"code":200,"message":"ok","data":)" + deep + "}")},
        {"200 MB", hugeReply()},
        {"200 MB without a length", hugeReply(true)},
        // Never followed, so no server need be there.
        {"a redirect to plain http", Reply::redirect("http://127.0.0.1:9/game/v2")},
    };
}

}  // namespace testing_support
