#pragma once

#include "service/common_values.h"
#include "state/CGlobal.h"
#include "store/recording_window.h"
#include "support/https_test_server.h"
#include "support/scoped_env.h"
#include "support/unreadable_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace store_test {

using testing_support::HttpsTestServer;
using testing_support::hugeReply;
using testing_support::ReceivedRequest;
using testing_support::Reply;
using testing_support::ScopedEnv;
using testing_support::unreadableReplies;
using testing_support::UnreadableReply;

inline const std::string kHwid = "0123456789abcdef0123456789abcdef";
// Spaces, punctuation and non-ASCII, the way a real machine description looks.
inline const std::string kVerify = "Intel(R) Core(TM); 中文_VER_2.0";
inline const std::string kVerifyEncoded = "Intel%28R%29%20Core%28TM%29%3B%20%E4%B8%AD%E6%96%87_VER_2.0";

inline Reply jsonReply(std::string body) {
    Reply r;
    r.body = std::move(body);
    return r;
}

// A reply that is not usable: a refusal by the web server rather than by the store.
inline Reply notUsable() {
    Reply r;
    r.status = 502;
    r.contentType = "text/plain";
    r.body = "bad gateway, nothing to see here";
    return r;
}

// A store on a local test server, the common values a started client has, and a fresh application state.
class StoreTest : public ::testing::Test {
protected:
    StoreTest() {
        setCommonValues({.channel = "main", .hwid = kHwid, .verify = kVerify, .version = 20240131235959});
    }

    // The one request that reached `path`; fails the test unless there was exactly one.
    ReceivedRequest onlyRequestTo(const std::string& path) {
        const auto received = server.requestsTo(path);
        EXPECT_EQ(received.size(), 1u) << path;
        return received.empty() ? ReceivedRequest{} : received.front();
    }

    // True when the query is "_time" alone, with a plausible millisecond count.
    static bool isTimeQuery(const std::string& query) {
        return query.starts_with("_time=") && query.size() == 6 + 13 &&
               query.find_first_not_of("0123456789", 6) == std::string::npos;
    }

    HttpsTestServer server;
    ScopedEnv host{"TAVRINEL_STORE_HOST", server.hostPort()};
    ScopedEnv trust{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    CGlobal global{std::vector<std::string>{"Tavrinel2"}};
};

}  // namespace store_test
