// The engine's downloads through real proxies (tinyproxy for HTTP, microsocks for SOCKS5) on loopback,
// through the binding and the engine this build made. The proxies connect onward from their own address,
// so the host tells a request that came through a proxy from one that came straight.

#include "engine_session.h"
#include "file_digest.h"
#include "service/proxy_choice.h"
#include "support/https_test_server.h"
#include "support/proxy_servers.h"
#include "support/scoped_env.h"
#include "support/temp_home.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using download_testing::EngineSession;
using download_testing::randomBytes;
using download_testing::sha256Of;
using download_testing::sha256OfFile;
using testing_support::HttpsTestServer;
using testing_support::kProxiedAddress;
using testing_support::ProxyServer;
using testing_support::Reply;
using testing_support::ScopedEnv;
using testing_support::TempDir;
using Kind = ProxyServer::Kind;

namespace {

const ProxyServer::Login kLogin{"alice", "wonderland"};

const std::string& body() {
    static const std::string bytes = randomBytes((1 << 20) + 5, 7);
    return bytes;
}

// The slow host's file: 2 MiB, as 128 copies of one 16 KiB piece.
constexpr size_t kPieces = 128;
const std::string& piece() {
    static const std::string bytes = randomBytes(16 << 10, 11);
    return bytes;
}

const char* nameOf(Kind kind) {
    return kind == Kind::Http ? "HTTP" : "SOCKS5";
}

ProxyChoice through(const ProxyServer& proxy, const std::optional<ProxyServer::Login>& login = std::nullopt) {
    ProxyChoice choice;
    choice.mode = ProxyMode::Manual;
    choice.type = proxy.kind() == Kind::Http ? ProxyType::Http : ProxyType::Socks5;
    choice.host = "127.0.0.1";
    choice.port = static_cast<uint32_t>(proxy.port());
    if (login) {
        choice.user = login->user;
        choice.password = login->password;
    }
    return choice;
}

ProxyChoice ofMode(ProxyMode mode) {
    ProxyChoice choice;
    choice.mode = mode;
    return choice;
}

// The addresses the host saw requests from, in order of arrival.
std::vector<std::string> clients(const HttpsTestServer& host) {
    std::vector<std::string> addresses;
    for (const auto& request : host.requests()) {
        addresses.push_back(request.clientAddress);
    }
    return addresses;
}

// Every one of the host's requests came through a proxy, and there was one at least.
testing::AssertionResult allProxied(const HttpsTestServer& host) {
    const std::vector<std::string> seen = clients(host);
    if (seen.empty()) {
        return testing::AssertionFailure() << "the host saw no request";
    }
    for (size_t i = 0; i < seen.size(); ++i) {
        if (seen[i] != kProxiedAddress) {
            return testing::AssertionFailure()
                   << "request " << i << " of " << seen.size() << " came from " << seen[i] << ", straight";
        }
    }
    return testing::AssertionSuccess();
}

class ProxyDownload : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProxyServer::available(Kind::Http) || !ProxyServer::available(Kind::Socks5)) {
            GTEST_SKIP() << "tinyproxy or microsocks is not installed (scripts/setup installs them)";
        }
        fs::create_directories(saveDir());
    }

    fs::path saveDir() const { return dir_.path() / "downloads"; }

    // A host with the file at "/file.bin": https, or plain http.
    static std::unique_ptr<HttpsTestServer> fileHost(bool https = true) {
        auto host = std::make_unique<HttpsTestServer>(https ? HttpsTestServer::Certificate::Localhost
                                                            : HttpsTestServer::Certificate::None);
        Reply reply;
        reply.body = body();
        reply.contentType = "application/octet-stream";
        host->reply("/file.bin", reply);
        return host;
    }
    // A host that sends the slow file at "/file.bin", 16 KiB every 20 ms on each connection.
    static std::unique_ptr<HttpsTestServer> slowHost() {
        auto host = std::make_unique<HttpsTestServer>();
        Reply reply;
        reply.body = piece();
        reply.repeat = kPieces;
        reply.copyPause = std::chrono::milliseconds(20);
        reply.contentType = "application/octet-stream";
        host->reply("/file.bin", reply);
        return host;
    }
    bool arrivedSlowly(const std::string& name) const {
        std::string whole;
        for (size_t i = 0; i < kPieces; ++i) {
            whole += piece();
        }
        return sha256OfFile(saveDir() / name) == sha256Of(whole);
    }

    bool setProxy(EngineSession& session, const ProxyChoice& choice) {
        DownEngine::EngineProxy record;
        DownEngine::buildProxyRecord(record, choice);
        return session.wrapper().setProxy(record);
    }

    // Downloads the host's file under a fresh name; the task's last state.
    DownEngine::EngineTaskInfo download(EngineSession& session, const HttpsTestServer& host,
                                        const std::string& name) {
        auto task = session.start(host.url("/file.bin"), name, saveDir());
        EXPECT_NE(task, nullptr);
        return task == nullptr ? DownEngine::EngineTaskInfo{} : session.waitForEnd(task);
    }

    bool arrived(const std::string& name) const { return sha256OfFile(saveDir() / name) == sha256Of(body()); }

    TempDir dir_;
    // The engine reads the trust setting when it starts: set it before any session.
    ScopedEnv trust_{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    // No proxy variable of the test's own environment counts.
    ScopedEnv noHttp_{"http_proxy", std::nullopt}, noHttps_{"https_proxy", std::nullopt},
        noAll_{"all_proxy", std::nullopt}, noExceptions_{"no_proxy", std::nullopt},
        noHttpUpper_{"HTTP_PROXY", std::nullopt}, noHttpsUpper_{"HTTPS_PROXY", std::nullopt},
        noAllUpper_{"ALL_PROXY", std::nullopt}, noExceptionsUpper_{"NO_PROXY", std::nullopt};
};

TEST_F(ProxyDownload, ThroughEachProxyEveryRequestGoesThroughItAndTheFileArrivesWhole) {
    const struct {
        Kind kind;
        bool login;
        bool https;
    } cases[] = {
        {Kind::Http, false, true},    {Kind::Http, true, true},    {Kind::Http, false, false},
        {Kind::Http, true, false},    {Kind::Socks5, false, true}, {Kind::Socks5, true, true},
        {Kind::Socks5, false, false}, {Kind::Socks5, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + (c.login ? " with a login" : "") +
                     (c.https ? ", https" : ", http"));
        const std::optional<ProxyServer::Login> login = c.login ? std::optional(kLogin) : std::nullopt;
        ProxyServer proxy(c.kind, login);
        const auto host = fileHost(c.https);
        EngineSession session;
        ASSERT_TRUE(setProxy(session, through(proxy, login)));
        const std::string name = "file-" + std::to_string(n++) + ".bin";
        EXPECT_EQ(download(session, *host, name).status, kXlFinished);
        EXPECT_TRUE(arrived(name));
        EXPECT_TRUE(allProxied(*host));
        EXPECT_GE(proxy.relayedTo(host->hostPort()), 1u) << "the proxy's log names the host";
    }
}

TEST_F(ProxyDownload, AProxyThatTurnsTheLoginDownFailsTheTaskWithoutReachingTheHost) {
    const ProxyServer::Login wrong{kLogin.user, "looking-glass"};
    const struct {
        Kind kind;
        std::optional<ProxyServer::Login> given;
        bool https;
    } cases[] = {
        {Kind::Http, std::nullopt, true},    // 407 to the CONNECT
        {Kind::Http, wrong, true},           // tinyproxy says 401 to a wrong login
        {Kind::Http, std::nullopt, false},   // 407 to the request itself
        {Kind::Socks5, std::nullopt, true},  // no method acceptable
        {Kind::Socks5, wrong, true},         // the user rejected
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + (c.given ? " with a wrong login" : " without a login") +
                     (c.https ? ", https" : ", http"));
        ProxyServer proxy(c.kind, kLogin);
        const auto host = fileHost(c.https);
        EngineSession session;
        ASSERT_TRUE(setProxy(session, through(proxy, c.given)));
        const auto info = download(session, *host, "refused-" + std::to_string(n++) + ".bin");
        EXPECT_EQ(info.status, kXlFailed);
        EXPECT_EQ(info.failureCode, kXlProxyAuthFailed);
        EXPECT_TRUE(host->requests().empty());
    }
}

// None goes straight whatever the environment names; the system choice takes the variable of the
// address's scheme (lower case first, upper case too), all_proxy without one, and leaves no_proxy's
// hosts straight.
TEST_F(ProxyDownload, NoneGoesStraightAndTheSystemChoiceFollowsTheEnvironment) {
    ProxyServer http(Kind::Http);
    ProxyServer socks(Kind::Socks5);
    const struct {
        const char* name;
        ProxyMode mode;
        std::vector<std::pair<const char*, std::string>> env;
        bool https;
        const ProxyServer* through;  // null: straight
    } cases[] = {
        {"none, with https_proxy set", ProxyMode::None, {{"https_proxy", http.url()}}, true, nullptr},
        {"none, with ALL_PROXY set", ProxyMode::None, {{"ALL_PROXY", socks.url()}}, false, nullptr},
        {"https_proxy", ProxyMode::System, {{"https_proxy", http.url()}}, true, &http},
        {"HTTPS_PROXY", ProxyMode::System, {{"HTTPS_PROXY", socks.url()}}, true, &socks},
        {"http_proxy", ProxyMode::System, {{"http_proxy", http.url()}}, false, &http},
        {"HTTP_PROXY", ProxyMode::System, {{"HTTP_PROXY", http.url()}}, false, &http},
        {"https_proxy before HTTPS_PROXY",
         ProxyMode::System,
         {{"https_proxy", socks.url()}, {"HTTPS_PROXY", http.url()}},
         true,
         &socks},
        {"all_proxy", ProxyMode::System, {{"all_proxy", socks.url()}}, true, &socks},
        {"ALL_PROXY", ProxyMode::System, {{"ALL_PROXY", http.url()}}, false, &http},
        {"http_proxy only, for an https address",
         ProxyMode::System,
         {{"http_proxy", http.url()}},
         true,
         nullptr},
        {"no_proxy",
         ProxyMode::System,
         {{"https_proxy", http.url()}, {"no_proxy", "127.0.0.1"}},
         true,
         nullptr},
        {"NO_PROXY",
         ProxyMode::System,
         {{"all_proxy", socks.url()}, {"NO_PROXY", "localhost,127.0.0.1"}},
         false,
         nullptr},
        {"no_proxy for another host",
         ProxyMode::System,
         {{"https_proxy", http.url()}, {"no_proxy", "example.com"}},
         true,
         &http},
        {"no variable", ProxyMode::System, {}, true, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& [variable, value] : c.env) {
            env.push_back(std::make_unique<ScopedEnv>(variable, value));
        }
        const size_t httpBefore = http.relayed().size();
        const size_t socksBefore = socks.relayed().size();
        const auto host = fileHost(c.https);
        EngineSession session;
        ASSERT_TRUE(setProxy(session, ofMode(c.mode)));
        const std::string name = "env-" + std::to_string(n++) + ".bin";
        EXPECT_EQ(download(session, *host, name).status, kXlFinished);
        EXPECT_TRUE(arrived(name));
        if (c.through != nullptr) {
            EXPECT_TRUE(allProxied(*host));
        } else {
            const std::vector<std::string> seen = clients(*host);
            EXPECT_FALSE(seen.empty());
            EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](const auto& a) { return a == "127.0.0.1"; }))
                << "straight";
        }
        EXPECT_EQ(http.relayed().size() > httpBefore, c.through == &http);
        EXPECT_EQ(socks.relayed().size() > socksBefore, c.through == &socks);
    }
}

// A record the engine cannot use stops every download rather than letting it go straight; a usable one
// afterwards lets them go on.
TEST_F(ProxyDownload, ARecordTheEngineCannotUseDownloadsNothingUntilAUsableOneIsSet) {
    auto record = [](int kind, const char* host, int port) {
        DownEngine::EngineProxy r{};
        r.kind = kind;
        r.port = port;
        for (size_t i = 0; host[i] != '\0'; ++i) {
            r.host[i] = static_cast<XlChar>(host[i]);
        }
        return r;
    };
    DownEngine::EngineProxy unterminated = record(kXlProxyHttp, "127.0.0.1", 3128);
    std::fill(std::begin(unterminated.host), std::end(unterminated.host), XlChar{'a'});
    DownEngine::EngineProxy userUnterminated = record(kXlProxySocks5, "127.0.0.1", 1080);
    std::fill(std::begin(userUnterminated.user), std::end(userUnterminated.user), XlChar{'u'});
    const struct {
        const char* name;
        DownEngine::EngineProxy record;
    } cases[] = {
        {"an unknown kind", record(4, "127.0.0.1", 3128)},
        {"a negative kind", record(-1, "127.0.0.1", 3128)},
        {"no host", record(kXlProxyHttp, "", 3128)},
        {"a host with a space", record(kXlProxyHttp, "proxy host", 3128)},
        {"a host with a scheme", record(kXlProxySocks5, "socks5://127.0.0.1", 1080)},
        {"brackets around a name", record(kXlProxyHttp, "[proxy]", 3128)},
        {"port 0", record(kXlProxyHttp, "127.0.0.1", 0)},
        {"port 65536", record(kXlProxySocks5, "127.0.0.1", 65536)},
        {"a host without its terminator", unterminated},
        {"a user without its terminator", userUnterminated},
    };
    const auto host = fileHost();
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EngineSession session;
        EXPECT_FALSE(session.wrapper().setProxy(c.record));
        const std::string name = "unusable-" + std::to_string(n++) + ".bin";
        host->clearRequests();
        auto task = session.start(host->url("/file.bin"), name, saveDir());
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, kXlFailed);
        EXPECT_EQ(info.failureCode, kXlProxyTypeUnknown);
        EXPECT_TRUE(host->requests().empty());

        ASSERT_TRUE(setProxy(session, ofMode(ProxyMode::None)));
        EXPECT_TRUE(session.wrapper().startTask(task));
        EXPECT_EQ(session.waitForEnd(task).status, kXlFinished);
        EXPECT_TRUE(arrived(name));
    }
}

// Killed in the middle of a download and started again on its port, the proxy was a passing fault: the
// download goes on through it and its file has the host's bytes.
TEST_F(ProxyDownload, AProxyThatDiesMidDownloadIsAPassingFaultTheDownloadSurvives) {
    for (const Kind kind : {Kind::Http, Kind::Socks5}) {
        SCOPED_TRACE(nameOf(kind));
        ProxyServer proxy(kind, kLogin);
        const auto host = slowHost();
        EngineSession session;
        ASSERT_TRUE(setProxy(session, through(proxy, kLogin)));
        const std::string name = std::string("survivor-") + nameOf(kind) + ".bin";
        // Tried again each second at most, so that the test ends soon after the proxy is back.
        auto task = session.start(host->url("/file.bin"), name, saveDir(),
                                  [](auto& params) { params.longestRetryDelaySeconds = 1; });
        session.waitUntil(task, [](const auto& info) { return info.doneBytes >= (512 << 10); });
        const size_t relayedBefore = proxy.relayedTo(host->hostPort());
        proxy.kill();
        // Its connections are gone, and the engine's next tries find nothing listening.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_NE(session.query(task).status, kXlFailed);
        proxy.restart();
        const auto info = session.waitForEnd(task);
        EXPECT_EQ(info.status, kXlFinished) << "failure " << info.failureCode;
        EXPECT_TRUE(arrivedSlowly(name));
        EXPECT_TRUE(allProxied(*host));
        EXPECT_GT(proxy.relayedTo(host->hostPort()), relayedBefore) << "it went on through the proxy";
    }
}

// A proxy chosen while a download runs takes it over at once: its next request goes through the proxy,
// before its last byte came, and every one after it too.
TEST_F(ProxyDownload, AProxyChosenWhileADownloadRunsTakesItOverAtOnce) {
    ProxyServer proxy(Kind::Socks5);
    const auto host = slowHost();
    EngineSession session;
    ASSERT_TRUE(setProxy(session, ofMode(ProxyMode::None)));
    auto task = session.start(host->url("/file.bin"), "taken-over.bin", saveDir());
    session.waitUntil(task, [](const auto& info) { return info.doneBytes >= (256 << 10); });
    ASSERT_TRUE(setProxy(session, through(proxy)));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::vector<std::string> seen;
    DownEngine::EngineTaskInfo whenProxied{};
    while (std::chrono::steady_clock::now() < deadline) {
        whenProxied = session.query(task);
        seen = clients(*host);
        if (!seen.empty() && seen.back() == kProxiedAddress) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(seen.back(), kProxiedAddress);
    // A copy: the record is packed, and its 64-bit fields may sit at any address.
    const int64_t doneWhenProxied = whenProxied.doneBytes;
    EXPECT_LT(doneWhenProxied, static_cast<int64_t>(kPieces * piece().size()))
        << "the download was under way";
    EXPECT_EQ(seen.front(), "127.0.0.1") << "it began straight";

    EXPECT_EQ(session.waitForEnd(task).status, kXlFinished);
    EXPECT_TRUE(arrivedSlowly("taken-over.bin"));
    const std::vector<std::string> all = clients(*host);
    const auto firstProxied = std::find(all.begin(), all.end(), kProxiedAddress);
    EXPECT_TRUE(std::all_of(firstProxied, all.end(), [](const std::string& a) {
        return a == kProxiedAddress;
    })) << "nothing went straight after the proxy was chosen";
}

}  // namespace
