#include "service/transport.h"

#include "service/store_settings.h"
#include "store_proxy.h"
#include "support/https_test_server.h"
#include "support/proxy_servers.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using service_testing::manualChoice;
using service_testing::ScopedStoreProxy;
using testing_support::HttpsTestServer;
using testing_support::ProxyServer;
using testing_support::ReceivedRequest;
using testing_support::Reply;
using testing_support::ScopedEnv;

// Mixes spaces, reserved characters and non-ASCII text. In the encoded form a space is %20 and not
// +, and each UTF-8 byte is escaped separately, so 中 becomes %E4%B8%AD.
const std::string kVerify = "Intel(R) Core(TM) i7; 中文 & =+/?";
const std::string kVerifyEncoded =
    "Intel%28R%29%20Core%28TM%29%20i7%3B%20%E4%B8%AD%E6%96%87%20%26%20%3D%2B%2F%3F";
const std::string kJson = R"({"code":200,"message":"ok"})";

Reply ok(std::string body = kJson) {
    Reply r;
    r.body = std::move(body);
    return r;
}

// A port on 127.0.0.1 that nobody listens on: bound once to learn a free number, then released.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t length = sizeof addr;
    // Binding to port 0 lets the kernel choose a free port, and getsockname then reads back which
    // one it was.
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        ADD_FAILURE() << "cannot find a free port";
    }
    ::close(fd);
    // The port is stored in network byte order and has to be converted before it goes into an
    // address.
    return ntohs(addr.sin_port);
}

// Every test trusts the test CA unless it says otherwise.
class Transport : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so the variable is set and the server created
    // afresh every time. A test that needs other trust puts its own ScopedEnv on top.
    ScopedEnv trustTestCa{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    HttpsTestServer server;

    // The count check does not stop the test, so an empty request is returned when none arrived;
    // calling front() on an empty list would be undefined.
    ReceivedRequest onlyRequestTo(const std::string& path) {
        const auto received = server.requestsTo(path);
        EXPECT_EQ(received.size(), 1u) << path;
        return received.empty() ? ReceivedRequest{} : received.front();
    }
};

TEST_F(Transport, BodyAndQueryKeepTheirOrderAndArrivePercentEncoded) {
    server.reply("/game/v2", ok());
    const FormFields body = {
        {"channel", "main"}, {"hwid", "0123456789abcdef0123456789abcdef"}, {"verify", kVerify}};
    // The fields are deliberately not in alphabetical order, so a container that sorts its keys
    // would fail the comparison below.
    const FormFields query = {{"version", "20240131235959"}, {"verify", kVerify}, {"_time", "1700000000123"}};

    const TransferResult result = postForm(server.url("/game/v2"), body, query);

    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, kJson);
    const ReceivedRequest received = onlyRequestTo("/game/v2");
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, "channel=main&hwid=0123456789abcdef0123456789abcdef&verify=" + kVerifyEncoded);
    EXPECT_EQ(received.query, "version=20240131235959&verify=" + kVerifyEncoded + "&_time=1700000000123");
    EXPECT_EQ(received.header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST_F(Transport, NoQueryFieldsMeansNoQuestionMark) {
    server.reply("/game/v2/orders", ok());
    postForm(server.url("/game/v2/orders"), {{"hwid", "h"}}, {});
    EXPECT_EQ(onlyRequestTo("/game/v2/orders").query, "");
    EXPECT_EQ(server.requests().at(0).path, "/game/v2/orders");
}

TEST_F(Transport, QueryFieldsJoinAQueryTheAddressAlreadyHas) {
    server.reply("/qr", ok());
    // The address already has a query, so the new field must be joined with & and not a second
    // question mark. Its %2B must also pass through as it is; encoding it again would give %252B.
    postForm(server.url("/qr?sign=a%2Bb&id=7"), {{"order", "1"}}, {{"_time", "1700000000123"}});
    EXPECT_EQ(onlyRequestTo("/qr").query, "sign=a%2Bb&id=7&_time=1700000000123");
}

TEST_F(Transport, SendsOnlyItsUserAgentBesidesWhatHttpNeeds) {
    server.reply("/form", ok());
    // A large body is where libcurl would otherwise add "Expect: 100-continue".
    for (const size_t size : {size_t{0}, size_t{100}, size_t{4096}, size_t{2} << 20}) {
        // onlyRequestTo expects exactly one request, so those of the previous size have to go
        // first.
        server.clearRequests();
        // Size 0 sends no field at all, because even an empty blob field would put "blob=" in the
        // body.
        const FormFields body = size == 0 ? FormFields{} : FormFields{{"blob", std::string(size, 'x')}};
        ASSERT_EQ(postForm(server.url("/form"), body, {}).status, 200) << size;

        const ReceivedRequest received = onlyRequestTo("/form");
        EXPECT_EQ(received.header("User-Agent"), "Tavrinel2.0");
        const std::set<std::string> allowed = {"Host", "User-Agent", "Accept", "Content-Type",
                                               "Content-Length"};
        for (const auto& [name, value] : received.headers) {
            EXPECT_TRUE(allowed.count(name))
                << "unexpected header " << name << ": " << value << " (body " << size << " bytes)";
        }
        for (const char* absent : {"Accept-Encoding", "Cookie", "Authorization", "Expect"}) {
            EXPECT_FALSE(received.hasHeader(absent)) << absent << " (body " << size << " bytes)";
        }
    }
}

TEST_F(Transport, KeepsNoCookieTheServerSets) {
    // The cookie could come back in two places: when the redirect is followed, and in the separate
    // call afterwards. Both are checked.
    Reply setsCookie = Reply::redirect(server.url("/second"));
    setsCookie.headers = {{"Set-Cookie", "session=abc; Path=/"}};
    server.reply("/first", setsCookie);
    server.reply("/second", ok());

    EXPECT_EQ(postForm(server.url("/first"), {}, {}).status, 200);
    EXPECT_EQ(postForm(server.url("/second"), {}, {}).status, 200);

    for (const auto& received : server.requests()) {
        EXPECT_FALSE(received.hasHeader("Cookie")) << received.path;
    }
}

TEST_F(Transport, AnEmptyBodyIsStillAPost) {
    server.reply("/empty", ok());
    EXPECT_EQ(postForm(server.url("/empty"), {}, {}).status, 200);
    const ReceivedRequest received = onlyRequestTo("/empty");
    EXPECT_EQ(received.method, "POST");
    EXPECT_EQ(received.body, "");
    // The length must be stated even when it is zero, so the server knows that no body follows.
    EXPECT_EQ(received.header("Content-Length"), "0");
}

TEST_F(Transport, APostStaysAPostWithItsBodyAcrossRedirects) {
    server.reply("/target", ok());
    const FormFields body = {{"order", "20240131"}, {"hwid", "h"}, {"verify", kVerify}};
    // HTTP clients, libcurl among them, commonly turn a POST into a GET on 301, 302 and 303, while
    // 307 and 308 demand that the method stays. All five must behave alike here.
    for (const int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        server.clearRequests();
        server.reply("/moved", Reply::redirect(server.url("/target"), code));

        const TransferResult result = postForm(server.url("/moved"), body, {{"_time", "1"}});

        EXPECT_EQ(result.status, 200);
        EXPECT_EQ(result.body, kJson);
        const ReceivedRequest received = onlyRequestTo("/target");
        EXPECT_EQ(received.method, "POST");
        EXPECT_EQ(received.body, "order=20240131&hwid=h&verify=" + kVerifyEncoded);
    }
}

// /hop/N answers with a redirect to /hop/N-1; /hop/0 answers for real.
class TransportHops : public Transport {
protected:
    void SetUp() override {
        server.handle("/hop/", [this](const ReceivedRequest& request) {
            // The five characters of "/hop/" are cut off, so /hop/50 leaves 50 and redirects to
            // /hop/49.
            const int left = std::stoi(request.path.substr(5));
            return left == 0 ? ok("arrived after the hops")
                             : Reply::redirect(server.url("/hop/" + std::to_string(left - 1)), 302);
        });
    }
};

TEST_F(TransportHops, FollowsFiftyRedirects) {
    const TransferResult result = postForm(server.url("/hop/50"), {{"k", "v"}}, {});

    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "arrived after the hops");
    const auto received = server.requests();
    // Fifty redirects plus the final answer make 51 requests.
    ASSERT_EQ(received.size(), 51u);
    for (const auto& request : received) {
        EXPECT_EQ(request.method, "POST") << request.path;
        EXPECT_EQ(request.body, "k=v") << request.path;
    }
}

TEST_F(TransportHops, TheFiftyFirstRedirectIsNoAnswer) {
    // Needs 51 redirects to reach /hop/0, one more than is followed. The result is status 0, not
    // the 302 of the last redirect received.
    const TransferResult result = postForm(server.url("/hop/51"), {{"k", "v"}}, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_TRUE(server.requestsTo("/hop/0").empty());
}

TEST_F(Transport, FollowsNoRedirectAwayFromHttps) {
    HttpsTestServer plain(HttpsTestServer::Certificate::None);
    plain.reply("/plain", ok());
    for (const std::string& target : {plain.url("/plain"), std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(target);
        server.reply("/away", Reply::redirect(target));
        const TransferResult result = postForm(server.url("/away"), {}, {});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.body, "");
        EXPECT_EQ(result.stoppedBy, TransferStop::LeftHttps) << "the store's doing, not the network's";
    }
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(Transport, RefusesAnythingButHttpsFromTheStart) {
    HttpsTestServer plain(HttpsTestServer::Certificate::None);
    plain.reply("/plain", ok());
    for (const std::string& url : {plain.url("/plain"), std::string("file:///etc/hostname")}) {
        SCOPED_TRACE(url);
        const TransferResult result = postForm(url, {}, {});
        EXPECT_EQ(result.status, 0);
        EXPECT_EQ(result.body, "");
        EXPECT_EQ(result.stoppedBy, TransferStop::None);
    }
    EXPECT_TRUE(plain.requests().empty());
}

TEST_F(Transport, AServerTheSystemStoreDoesNotKnowGetsNothing) {
    // Hides the fixture's setting, so caFile() falls back to the build's default.
    ScopedEnv systemStore("TAVRINEL_CA_FILE", std::nullopt);
    // If the build names a CA file of its own, the system store is not what would be tested, so
    // the test is skipped.
    if (!caFile().empty()) {
        GTEST_SKIP() << "this build trusts " << caFile() << " by default";
    }
    server.reply("/secret", ok());

    const TransferResult result = postForm(server.url("/secret"), {{"hwid", "h"}}, {});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    // The connection has to fail during the handshake, before the form with its hwid is sent.
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Transport, AMissingCaFileTrustsNothing) {
    // A path that does not exist must make the transfer fail rather than switch the check off.
    ScopedEnv missing("TAVRINEL_CA_FILE", (testing_support::certsDir() / "no-such-ca.pem").string());
    server.reply("/secret", ok());
    EXPECT_EQ(postForm(server.url("/secret"), {}, {}).status, 0);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Transport, ACertificateForAnotherNameGetsNothing) {
    // The fixture still names the test CA, so this test is about the host name in the certificate.
    HttpsTestServer wrongName(HttpsTestServer::Certificate::WrongName);
    wrongName.reply("/secret", ok());

    const TransferResult result = postForm(wrongName.url("/secret"), {{"hwid", "h"}}, {});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_TRUE(wrongName.requests().empty());
}

TEST_F(Transport, ARefusedConnectionIsStatusZero) {
    const TransferResult result =
        postForm("https://127.0.0.1:" + std::to_string(closedPort()) + "/game/v2", {}, {});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    // Nobody answered, so there is no header to report either.
    EXPECT_EQ(result.rawHeader, "");
}

TEST_F(Transport, UsabilityIsJudgedOnTheFinalAnswer) {
    struct Case {
        int status;
        size_t bodySize;
        bool viaRedirect;
        bool usable;
    };
    // The body must be longer than 10 bytes: 10 fail and 11 pass. Among the statuses tried, 200
    // and 206 are usable, while 207, 404 and 500 are not, however long the body. Unlike a failed
    // transfer, these still report their real status and body.
    const std::vector<Case> cases = {
        {200, 10, false, false}, {200, 11, false, true},  {206, 11, false, true},
        {207, 11, false, false}, {404, 50, false, false}, {500, 50, false, false},
        {200, 11, true, true},   {206, 11, true, true},   {207, 50, true, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("status " + std::to_string(c.status) + ", " + std::to_string(c.bodySize) + " bytes" +
                     (c.viaRedirect ? ", after a redirect" : ""));
        // Each case has its own path, so the answers registered for one case cannot serve another.
        const std::string path = "/usable/" + std::to_string(i);
        Reply answer = ok(std::string(c.bodySize, 'x'));
        answer.status = c.status;
        server.reply(path, answer);
        server.reply(path + "/moved", Reply::redirect(server.url(path), 302));

        const TransferResult result = postForm(server.url(c.viaRedirect ? path + "/moved" : path), {}, {});

        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.body.size(), c.bodySize);
        EXPECT_EQ(isUsableReply(result), c.usable);
    }
}

TEST_F(Transport, RawHeaderHoldsTheFinalAnswerOnly) {
    // The redirect gets its own header and body, so anything left over from it would show up in
    // the result.
    Reply hop = Reply::redirect(server.url("/final"), 302);
    hop.headers = {{"X-Hop", "first"}};
    hop.body = "redirect body";
    server.reply("/first", hop);
    Reply final = ok("final body text");
    final.contentType = "text/plain";
    final.headers = {{"X-Final", "yes"}};
    server.reply("/final", final);

    const TransferResult result = postForm(server.url("/first"), {}, {});

    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.body, "final body text");
    // The raw header runs from the status line to the blank line that ends it, with both included.
    EXPECT_TRUE(result.rawHeader.starts_with("HTTP/1.1 200 OK\r\n")) << result.rawHeader;
    EXPECT_TRUE(result.rawHeader.ends_with("\r\n\r\n")) << result.rawHeader;
    EXPECT_NE(result.rawHeader.find("\r\nContent-Type: text/plain\r\n"), std::string::npos)
        << result.rawHeader;
    EXPECT_NE(result.rawHeader.find("\r\nX-Final: yes\r\n"), std::string::npos) << result.rawHeader;
    EXPECT_EQ(result.rawHeader.find("X-Hop"), std::string::npos) << result.rawHeader;
    EXPECT_EQ(result.rawHeader.find("302"), std::string::npos) << result.rawHeader;
    EXPECT_EQ(result.rawHeader.find("Location"), std::string::npos) << result.rawHeader;
}

TEST_F(Transport, ABodyCutShortIsNoAnswer) {
    Reply cut = ok(std::string(4000, 'x'));
    cut.cutShort = true;
    server.reply("/cut", cut);

    const TransferResult result = postForm(server.url("/cut"), {}, {});

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.body, "");
    EXPECT_EQ(result.rawHeader, "");
    EXPECT_EQ(result.stoppedBy, TransferStop::None);
    EXPECT_FALSE(isUsableReply(result));
}

// A reply larger than the store ever sends ends the transfer at the cap, whether its length is announced
// or not, and says so: it is no network fault. One at the cap is taken whole.
TEST_F(Transport, AReplyAboveTheCapIsTooLargeAndNoAnswer) {
    const std::string piece = std::string(1 << 20, ' ');
    struct Case {
        const char* name;
        size_t copies;
        bool chunked;
        bool tooLarge;
    };
    const std::vector<Case> cases = {
        {"200 MB, its length announced", 200, false, true},
        {"200 MB in chunks", 200, true, true},
        {"one byte over in chunks", 0, true, true},
        {"the cap itself", 64, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply large = ok(c.copies == 0 ? std::string((size_t{64} << 20) + 1, ' ') : piece);
        large.repeat = std::max<size_t>(c.copies, 1);
        large.chunked = c.chunked;
        server.reply("/large", large);

        const TransferResult result = postForm(server.url("/large"), {}, {});

        EXPECT_EQ(result.stoppedBy == TransferStop::TooLarge, c.tooLarge);
        EXPECT_EQ(result.status, c.tooLarge ? 0 : 200);
        EXPECT_EQ(result.body.size(), c.tooLarge ? 0 : c.copies * piece.size());
        EXPECT_EQ(isUsableReply(result), !c.tooLarge);
    }
    EXPECT_EQ(transferLimits().maxBodyBytes, size_t{64} << 20);
}

TEST_F(Transport, WaitsForASlowAnswer) {
    Reply slow = ok();
    // 1.5 seconds is well below the default limits of 10 seconds of silence and 30 seconds in
    // total.
    slow.delayMs = 1500;
    server.reply("/slow", slow);
    EXPECT_EQ(postForm(server.url("/slow"), {}, {}).status, 200);
}

TEST_F(Transport, EachRequestOpensItsOwnConnection) {
    server.reply("/a", ok());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(postForm(server.url("/a"), {}, {}).status, 200);
    }
    // A reused connection would show the same client port again, so three different ports mean
    // three connections.
    std::set<int> clientPorts;
    for (const auto& received : server.requests()) {
        clientPorts.insert(received.clientPort);
    }
    EXPECT_EQ(clientPorts.size(), 3u);
}

// Each request is held by the server until all of them have arrived, so they only all succeed if they
// really are in flight at the same time.
TEST_F(Transport, RequestsFromSeveralThreadsRunAtOnce) {
    constexpr int kThreads = 8;
    struct Gate {
        std::mutex mutex;
        std::condition_variable arrived;
        int waiting = 0;
    };
    // Shared with the handler by value, so the gate lives as long as the handler does, even past
    // the end of the test body.
    auto gate = std::make_shared<Gate>();
    server.handle("/parallel", [gate](const ReceivedRequest& request) {
        std::unique_lock lock(gate->mutex);
        ++gate->waiting;
        gate->arrived.notify_all();
        // Waiting releases the mutex, which lets the other handlers in to raise the count. If the
        // requests came one after another, the first would wait out its 5 seconds and answer 503.
        const bool all =
            gate->arrived.wait_for(lock, std::chrono::seconds(5), [&] { return gate->waiting >= kThreads; });
        // The body repeats the request's own number, so an answer handed to the wrong thread would
        // show.
        Reply r = ok("received " + request.body + " at once");
        r.status = all ? 200 : 503;
        return r;
    });

    // Sized in advance, so each thread writes to its own element and the vector never reallocates
    // under them.
    std::vector<TransferResult> results(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value, because the loop goes on changing i while the threads
        // run.
        threads.emplace_back([&, i] {
            results[i] = postForm(server.url("/parallel"), {{"n", std::to_string(i)}}, {{"_time", "1"}});
        });
    }
    for (auto& t : threads) {
        t.join();
    }

    for (int i = 0; i < kThreads; ++i) {
        EXPECT_EQ(results[i].status, 200) << i;
        EXPECT_EQ(results[i].body, "received n=" + std::to_string(i) + " at once") << i;
        EXPECT_TRUE(isUsableReply(results[i])) << i;
    }
}

// A store that accepts the request and then says nothing: the request ends by its own limits, as no
// answer, whichever limit comes first.
TEST_F(Transport, AStoreThatGoesQuietIsNoAnswerOnceALimitIsReached) {
    struct LimitCase {
        const char* name;
        TransferLimits limits;
    };
    // Kept so that the limits can be restored at the end, and checked there as the expected
    // defaults.
    const TransferLimits defaults = transferLimits();
    // In each case only one limit is short, 1 second of silence or 2 seconds overall, so it is
    // clear which one ended the request.
    const std::vector<LimitCase> cases = {
        {"nothing arrives", {.connectSeconds = 120, .silentSeconds = 1, .totalSeconds = 600}},
        {"the whole takes too long", {.connectSeconds = 120, .silentSeconds = 600, .totalSeconds = 2}},
    };
    Reply stall = ok();
    // Ten minutes, far longer than the short limit in either case.
    stall.delayMs = 600'000;
    server.reply("/quiet", stall);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setTransferLimits(c.limits);
        const TransferResult result = postForm(server.url("/quiet"), {{"hwid", "h"}}, {});
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(isUsableReply(result));
    }
    // The limits outlive this test, so leaving them short would make slower requests in later
    // tests fail.
    setTransferLimits(defaults);
    EXPECT_EQ(defaults.silentSeconds, 10);
    EXPECT_EQ(defaults.totalSeconds, 30);
}

// Quitting cancels what is under way, and nothing new goes out after it.
TEST_F(Transport, CancellingEndsARequestUnderWayAndRefusesTheNextOnes) {
    Reply stall = ok();
    stall.delayMs = 600'000;
    server.reply("/quiet", stall);
    server.reply("/after", ok());
    const TransferLimits defaults = transferLimits();
    setTransferLimits({.connectSeconds = 600, .silentSeconds = 600, .totalSeconds = 600});
    TransferResult result;
    // A value postForm is not expected to return, so the 0 checked below must have been written by
    // the cancelled request.
    result.status = -1;
    std::thread request([&] { result = postForm(server.url("/quiet"), {}, {}); });
    // Cancelling before the request has reached the server would test only the refusal of new
    // requests, not the ending of one under way.
    while (server.requestsTo("/quiet").empty()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    cancelStoreTransfers();
    request.join();  // with these limits, only the cancel can end it before the store answers
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(postForm(server.url("/after"), {}, {}).status, 0);
    EXPECT_TRUE(server.requestsTo("/after").empty());
    // The refusal lasts until this call; without it the last request here, and those of later
    // tests, would end with status 0.
    resumeStoreTransfers();
    setTransferLimits(defaults);
    EXPECT_EQ(postForm(server.url("/after"), {}, {}).status, 200);
}

}  // namespace

namespace {

// Store requests go the way the proxy choice says, at once: through a proxy every request reaches the
// store through it, on a connection of its own; with none, straight whatever the environment names; the
// system's choice as the environment says; a manual choice without a usable proxy makes no request at all.
TEST_F(Transport, StoreRequestsGoTheWayTheProxyChoiceSays) {
    if (!ProxyServer::available(ProxyServer::Kind::Http) ||
        !ProxyServer::available(ProxyServer::Kind::Socks5)) {
        GTEST_SKIP() << "tinyproxy or microsocks is not installed (scripts/setup installs them)";
    }
    const ProxyServer::Login login{"alice", "wonderland"};
    ProxyServer http(ProxyServer::Kind::Http);
    ProxyServer httpWithLogin(ProxyServer::Kind::Http, login);
    ProxyServer socks(ProxyServer::Kind::Socks5);
    ProxyServer socksWithLogin(ProxyServer::Kind::Socks5, login);
    ProxyChoice none;
    none.mode = ProxyMode::None;
    ProxyChoice noHost = manualChoice(http);
    noHost.host.clear();
    const struct {
        const char* name;
        ProxyChoice choice;
        std::vector<std::pair<const char*, std::string>> env;
        const ProxyServer* through;  // null: straight
        bool answered;
    } cases[] = {
        {"HTTP", manualChoice(http), {}, &http, true},
        {"HTTP with a login", manualChoice(httpWithLogin, login), {}, &httpWithLogin, true},
        {"SOCKS5", manualChoice(socks), {}, &socks, true},
        {"SOCKS5 with a login", manualChoice(socksWithLogin, login), {}, &socksWithLogin, true},
        {"by hand, whatever no_proxy says", manualChoice(socks), {{"no_proxy", "127.0.0.1"}}, &socks, true},
        {"none, with https_proxy set", none, {{"https_proxy", http.url()}}, nullptr, true},
        {"the system's, HTTPS_PROXY", ProxyChoice{}, {{"HTTPS_PROXY", socks.url()}}, &socks, true},
        {"the system's, all_proxy", ProxyChoice{}, {{"all_proxy", http.url()}}, &http, true},
        {"the system's, a host in no_proxy",
         ProxyChoice{},
         {{"https_proxy", http.url()}, {"NO_PROXY", "127.0.0.1"}},
         nullptr,
         true},
        {"by hand without a host", noHost, {}, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
            env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        }
        for (const auto& [variable, value] : c.env) {
            env.push_back(std::make_unique<ScopedEnv>(variable, value));
        }
        HttpsTestServer store;
        store.reply("/game/v2", ok());
        size_t relayedBefore = 0;
        for (const ProxyServer* proxy : {&http, &httpWithLogin, &socks, &socksWithLogin}) {
            relayedBefore += proxy->relayed().size();
        }
        const ScopedStoreProxy chosen(c.choice);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(postForm(store.url("/game/v2"), {{"hwid", "h"}}, {}).status, c.answered ? 200 : 0);
        }
        const auto received = store.requests();
        EXPECT_EQ(received.size(), c.answered ? 3u : 0u);
        for (const ReceivedRequest& request : received) {
            EXPECT_EQ(request.clientAddress,
                      c.through != nullptr ? testing_support::kProxiedAddress : "127.0.0.1");
        }
        size_t relayed = 0;
        for (const ProxyServer* proxy : {&http, &httpWithLogin, &socks, &socksWithLogin}) {
            relayed += proxy->relayed().size();
        }
        EXPECT_EQ(relayed - relayedBefore, c.through != nullptr ? 3u : 0u);
        if (c.through != nullptr) {
            EXPECT_EQ(c.through->relayedTo(store.hostPort()), 3u)
                << "its own log names each request's connection";
        }
    }
}

}  // namespace
