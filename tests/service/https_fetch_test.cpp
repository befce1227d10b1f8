/*
 * Runs fetchOverHttps against test servers and checks what it returns and what the servers saw. A
 * test registers replies by path, calls the fixture's fetch, which passes on the fixture's limits
 * and stop flag, and compares failure and body. The servers' lists of requests then show what the
 * result cannot: whether a refused address was contacted, how many redirects were followed, and
 * whether a proxy stood between.
 */
#include "service/https_fetch.h"

#include "store_proxy.h"
#include "support/https_test_server.h"
#include "support/proxy_servers.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testing_support::HttpsTestServer;
using testing_support::ReceivedRequest;
using testing_support::Reply;
using testing_support::ScopedEnv;

constexpr std::size_t kMaxBytes = 1024;

Reply picture(std::string body = "picture bytes") {
    Reply reply;
    reply.body = std::move(body);
    reply.contentType = "image/png";
    return reply;
}

// Every test trusts the test CA unless it says otherwise.
class HttpsFetch : public ::testing::Test {
protected:
    // Reads limits at each call, so a test changes them by assigning the member before it fetches.
    FetchResult fetch(const std::string& url) { return fetchOverHttps(url, limits, stop); }

    ScopedEnv trustTestCa{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    HttpsTestServer server;
    FetchLimits limits{.connect = 30s, .silent = 10s, .total = 60s, .maxBytes = kMaxBytes};
    // Atomic because one test sets it while a fetch reads it on another thread.
    std::atomic<bool> stop{false};
};

TEST_F(HttpsFetch, BringsTheBodyOfOneGet) {
    server.reply("/logo.png", picture());
    // A body of exactly kMaxBytes still passes; one byte more, in the next test, is TooLarge.
    server.reply("/full.png", picture(std::string(kMaxBytes, 'p')));
    server.reply("/moved.png", Reply::redirect(server.url("/logo.png")));

    for (const char* path : {"/logo.png", "/moved.png"}) {
        SCOPED_TRACE(path);
        const FetchResult result = fetch(server.url(path));
        EXPECT_EQ(result.failure, FetchFailure::None);
        EXPECT_EQ(result.body, "picture bytes");
    }
    EXPECT_EQ(fetch(server.url("/full.png")).body.size(), kMaxBytes);

    const auto requests = server.requestsTo("/logo.png");
    // One request came directly and one through /moved.png. The check must end the test if it
    // fails, as the lines below index into the list.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].header("User-Agent"), "Tavrinel2.0");
}

// The rules of the store's requests hold for every fetch: what breaks one brings nothing, and says why.
TEST_F(HttpsFetch, WhatBreaksTheRulesBringsNothing) {
    // This server would answer with the picture if asked, so its empty request list at the end
    // shows that the address was refused before any request went out.
    HttpsTestServer plain(HttpsTestServer::Certificate::None);
    plain.reply("/logo.png", picture());
    HttpsTestServer wrongName(HttpsTestServer::Certificate::WrongName);
    wrongName.reply("/logo.png", picture());
    server.reply("/logo.png", picture());
    server.reply("/to-plain.png", Reply::redirect(plain.url("/logo.png")));
    server.reply("/to-file.png", Reply::redirect("file:///etc/hostname"));
    Reply missing = picture("no such picture");
    missing.status = 404;
    server.reply("/missing.png", missing);
    server.reply("/large.png", picture(std::string(kMaxBytes + 1, 'p')));
    // Exactly at the cap, so size cannot be what fails this case; the cut alone does.
    Reply cut = picture(std::string(kMaxBytes, 'p'));
    cut.cutShort = true;
    server.reply("/cut.png", cut);

    struct Case {
        const char* name;
        std::string url;
        FetchFailure failure;
        // Cases that leave this out trust the test CA. The two that set it ask for a path that
        // otherwise succeeds, so the CA file is the only cause of their failure.
        std::optional<std::string> caFile = testing_support::testCaFile();
    };
    const Case cases[] = {
        {"an http address", plain.url("/logo.png"), FetchFailure::Refused},
        {"a file address", "file:///etc/hostname", FetchFailure::Refused},
        {"a redirect to http", server.url("/to-plain.png"), FetchFailure::Refused},
        {"a redirect to a file", server.url("/to-file.png"), FetchFailure::Refused},
        {"a certificate for another name", wrongName.url("/logo.png"), FetchFailure::Untrusted},
        {"a CA that did not sign the server's certificate", server.url("/logo.png"), FetchFailure::Untrusted,
         (testing_support::certsDir() / "wrong-name.pem").string()},
        {"a CA file that is not there", server.url("/logo.png"), FetchFailure::Untrusted,
         (testing_support::certsDir() / "no-such-ca.pem").string()},
        {"an answer outside 200-299", server.url("/missing.png"), FetchFailure::Status},
        {"a body over the cap", server.url("/large.png"), FetchFailure::TooLarge},
        {"a body cut short", server.url("/cut.png"), FetchFailure::NoAnswer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ScopedEnv trusted("TAVRINEL_CA_FILE", c.caFile);
        const FetchResult result = fetch(c.url);
        EXPECT_EQ(result.failure, c.failure);
        EXPECT_EQ(result.body, "");
    }
    EXPECT_TRUE(plain.requests().empty());
    EXPECT_TRUE(wrongName.requests().empty());
    // The two cases that ask this server for /logo.png directly fail on the certificate, so the
    // request itself, with its path and headers, is never sent.
    EXPECT_TRUE(server.requestsTo("/logo.png").empty());
}

// /hop/N answers with a redirect to /hop/N-1; /hop/0 with the picture.
TEST_F(HttpsFetch, FollowsFiftyRedirectsAndNoMore) {
    server.handle("/hop/", [this](const ReceivedRequest& request) {
        // Drops the five characters of "/hop/", so "/hop/50" leaves 50.
        const int left = std::stoi(request.path.substr(5));
        return left == 0 ? picture() : Reply::redirect(server.url("/hop/" + std::to_string(left - 1)));
    });

    const FetchResult result = fetch(server.url("/hop/50"));
    EXPECT_EQ(result.failure, FetchFailure::None);
    EXPECT_EQ(result.body, "picture bytes");
    // Fifty redirects and the picture itself.
    EXPECT_EQ(server.requests().size(), 51u);

    // The first fetch reached /hop/0 too, and its request would spoil the check below.
    server.clearRequests();
    EXPECT_EQ(fetch(server.url("/hop/51")).failure, FetchFailure::Refused);
    // From /hop/51, fifty redirects lead to /hop/1. Its answer would be the fifty-first, so the
    // fetch ends there and /hop/0 is not asked.
    EXPECT_TRUE(server.requestsTo("/hop/0").empty());
}

// A server that takes the request and then says nothing: the fetch ends by whichever limit comes first.
TEST_F(HttpsFetch, AServerThatGoesQuietIsNoAnswerOnceALimitIsReached) {
    struct LimitCase {
        const char* name;
        FetchLimits limits;
    };
    const LimitCase cases[] = {
        {"nothing arrives", {.connect = 30s, .silent = 1s, .total = 600s, .maxBytes = kMaxBytes}},
        {"the whole takes too long", {.connect = 30s, .silent = 600s, .total = 2s, .maxBytes = kMaxBytes}},
    };
    Reply stall = picture();
    // Ten minutes, far beyond the limit each case sets short: 1s of silence in the first, 2s in
    // all in the second. The other limits are long enough not to end the fetch first.
    stall.delayMs = 600'000;
    server.reply("/quiet.png", stall);
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.name);
        limits = c.limits;
        EXPECT_EQ(fetch(server.url("/quiet.png")).failure, FetchFailure::NoAnswer);
    }
}

TEST_F(HttpsFetch, StopEndsAFetchUnderWay) {
    Reply stall = picture();
    stall.delayMs = 600'000;
    server.reply("/quiet.png", stall);
    limits = {.connect = 600s, .silent = 600s, .total = 600s, .maxBytes = kMaxBytes};
    // Written by the fetching thread and read here only after join, so it needs no lock.
    FetchResult result;
    std::thread fetching([&] { result = fetch(server.url("/quiet.png")); });
    // Waits until the server has the request, so that the stop meets a fetch under way and not one
    // that has yet to begin.
    while (server.requestsTo("/quiet.png").empty()) {
        std::this_thread::sleep_for(5ms);
    }
    stop = true;
    fetching.join();  // with these limits, only the stop can end it before the server answers
    EXPECT_EQ(result.failure, FetchFailure::Stopped);
    EXPECT_EQ(result.body, "");
}

}  // namespace

namespace {

// Pictures go the way the store's requests go: through the proxy chosen, every one of them.
TEST_F(HttpsFetch, PicturesComeThroughTheProxyChosen) {
    using testing_support::ProxyServer;
    if (!ProxyServer::available(ProxyServer::Kind::Http) ||
        !ProxyServer::available(ProxyServer::Kind::Socks5)) {
        GTEST_SKIP() << "tinyproxy or microsocks is not installed (scripts/setup installs them)";
    }
    const ProxyServer::Login login{"alice", "wonderland"};
    for (const auto kind : {ProxyServer::Kind::Http, ProxyServer::Kind::Socks5}) {
        SCOPED_TRACE(kind == ProxyServer::Kind::Http ? "HTTP" : "SOCKS5");
        // A new proxy and a new server for each kind, so both counts below start from zero.
        ProxyServer proxy(kind, login);
        HttpsTestServer pictures;
        pictures.reply("/logo.png", picture());
        const service_testing::ScopedStoreProxy chosen(service_testing::manualChoice(proxy, login));
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(fetch(pictures.url("/logo.png")).body, "picture bytes");
        }
        const auto received = pictures.requests();
        ASSERT_EQ(received.size(), 2u);
        for (const ReceivedRequest& request : received) {
            // A direct fetch would bring the same picture, so the body proves nothing about the
            // way it came. The address the server saw does, and the proxy's own count below
            // confirms it for both fetches.
            EXPECT_EQ(request.clientAddress, testing_support::kProxiedAddress);
        }
        EXPECT_EQ(proxy.relayedTo(pictures.hostPort()), 2u);
    }
}

}  // namespace
