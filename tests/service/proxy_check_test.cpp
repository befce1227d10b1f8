// Trying the store through a proxy choice, against real proxies on loopback and a test store: each way
// the try can end, told apart.

#include "service/proxy_check.h"

#include "store_proxy.h"
#include "support/https_test_server.h"
#include "support/proxy_servers.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using service_testing::manualChoice;
using testing_support::HttpsTestServer;
using testing_support::ProxyServer;
using testing_support::ScopedEnv;
using Kind = ProxyServer::Kind;

const ProxyServer::Login kLogin{"alice", "wonderland"};
const ProxyServer::Login kWrongLogin{"alice", "looking-glass"};

// A listening socket on 127.0.0.1 that either never answers what it takes (the connections wait in its
// backlog) or takes each connection and closes it at once: an address where no proxy answers.
class NoProxyHere {
public:
    explicit NoProxyHere(bool closesAtOnce) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen";
        }
        port_ = ntohs(address.sin_port);
        if (closesAtOnce) {
            closer_ = std::thread([this] {
                while (!ending_) {
                    const int client = ::accept(fd_, nullptr, nullptr);
                    if (client >= 0) {
                        ::close(client);
                    }
                }
            });
        }
    }
    ~NoProxyHere() {
        ending_ = true;
        ::shutdown(fd_, SHUT_RDWR);
        if (closer_.joinable()) {
            closer_.join();
        }
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> ending_{false};
    std::thread closer_;
};

// A port on 127.0.0.1 that nobody listens on: bound once to learn a free number, then released.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ADD_FAILURE() << "cannot find a free port";
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

ProxyChoice at(ProxyType type, int port, const std::optional<ProxyServer::Login>& login = std::nullopt) {
    ProxyChoice choice{
        .mode = ProxyMode::Manual, .type = type, .host = "127.0.0.1", .port = static_cast<uint32_t>(port)};
    if (login) {
        choice.user = login->user;
        choice.password = login->password;
    }
    return choice;
}

const char* nameOf(ProxyCheck outcome) {
    switch (outcome) {
        case ProxyCheck::Fine:
            return "fine";
        case ProxyCheck::Refused:
            return "refused";
        case ProxyCheck::NeedsLogin:
            return "needs a login";
        case ProxyCheck::WrongLogin:
            return "wrong login";
        case ProxyCheck::Unreachable:
            return "unreachable";
        case ProxyCheck::StoreUnreachable:
            return "store unreachable";
        case ProxyCheck::Untrusted:
            return "untrusted";
    }
    return "?";
}

class ProxyCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ProxyServer::available(Kind::Http) || !ProxyServer::available(Kind::Socks5)) {
            GTEST_SKIP() << "tinyproxy or microsocks is not installed (scripts/setup installs them)";
        }
        // Any answer of the store's will do.
        testing_support::Reply notHere;
        notHere.status = 404;
        store.reply("/", notHere);
    }

    ScopedEnv trust{"TAVRINEL_CA_FILE", testing_support::testCaFile()};
    HttpsTestServer store;
    std::vector<std::unique_ptr<ScopedEnv>> noProxyVariables = [] {
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                                 "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
            env.push_back(std::make_unique<ScopedEnv>(name, std::nullopt));
        }
        return env;
    }();
};

TEST_F(ProxyCheckTest, EachWayATryEndsIsToldApart) {
    ProxyServer http(Kind::Http);
    ProxyServer httpWithLogin(Kind::Http, kLogin);
    ProxyServer socks(Kind::Socks5);
    ProxyServer socksWithLogin(Kind::Socks5, kLogin);
    NoProxyHere silent(false);
    NoProxyHere closing(true);
    const int nothing = closedPort();
    HttpsTestServer impostor(HttpsTestServer::Certificate::WrongName);
    const std::string storeDown = "127.0.0.1:" + std::to_string(closedPort());
    ProxyChoice none;
    none.mode = ProxyMode::None;
    const struct {
        const char* name;
        ProxyChoice choice;
        ProxyCheck outcome;
        std::string storeHost;  // empty: the test store
        std::vector<std::pair<const char*, std::string>> env;
    } cases[] = {
        {"HTTP", manualChoice(http), ProxyCheck::Fine},
        {"HTTP with its login", manualChoice(httpWithLogin, kLogin), ProxyCheck::Fine},
        {"SOCKS5", manualChoice(socks), ProxyCheck::Fine},
        {"SOCKS5 with its login", manualChoice(socksWithLogin, kLogin), ProxyCheck::Fine},
        {"none", none, ProxyCheck::Fine},
        {"the system's proxy, its login in the variable",
         ProxyChoice{},
         ProxyCheck::Fine,
         "",
         {{"https_proxy", "http://alice:wonderland@127.0.0.1:" + std::to_string(httpWithLogin.port())}}},

        {"HTTP, nothing listening", at(ProxyType::Http, nothing), ProxyCheck::Refused},
        {"SOCKS5, nothing listening", at(ProxyType::Socks5, nothing, kLogin), ProxyCheck::Refused},

        {"HTTP wants a login", manualChoice(httpWithLogin), ProxyCheck::NeedsLogin},
        {"SOCKS5 wants a login", manualChoice(socksWithLogin), ProxyCheck::NeedsLogin},
        {"the system's proxy wants a login",
         ProxyChoice{},
         ProxyCheck::NeedsLogin,
         "",
         {{"HTTPS_PROXY", httpWithLogin.url()}}},

        {"HTTP, a wrong password", manualChoice(httpWithLogin, kWrongLogin), ProxyCheck::WrongLogin},
        {"SOCKS5, a wrong password", manualChoice(socksWithLogin, kWrongLogin), ProxyCheck::WrongLogin},
        {"HTTP, a wrong user", manualChoice(httpWithLogin, ProxyServer::Login{"bob", kLogin.password}),
         ProxyCheck::WrongLogin},

        {"HTTP, a silent address", at(ProxyType::Http, silent.port()), ProxyCheck::Unreachable},
        {"SOCKS5, a silent address", at(ProxyType::Socks5, silent.port()), ProxyCheck::Unreachable},
        {"HTTP, no proxy there", at(ProxyType::Http, closing.port()), ProxyCheck::Unreachable},
        {"SOCKS5, no proxy there", at(ProxyType::Socks5, closing.port()), ProxyCheck::Unreachable},

        {"HTTP, the store down", manualChoice(http), ProxyCheck::StoreUnreachable, storeDown},
        {"SOCKS5, the store down", manualChoice(socks), ProxyCheck::StoreUnreachable, storeDown},
        {"none, the store down", none, ProxyCheck::StoreUnreachable, storeDown},

        {"HTTP, not the store answering", manualChoice(http), ProxyCheck::Untrusted, impostor.hostPort()},
        {"SOCKS5, not the store answering", manualChoice(socks), ProxyCheck::Untrusted, impostor.hostPort()},
    };
    // A silent address is given up on at the limit.
    const ProxyCheckLimits limits{.connect = 1s, .total = 2s};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv host("TAVRINEL_STORE_HOST", c.storeHost.empty() ? store.hostPort() : c.storeHost);
        std::vector<std::unique_ptr<ScopedEnv>> env;
        for (const auto& [variable, value] : c.env) {
            env.push_back(std::make_unique<ScopedEnv>(variable, value));
        }
        const ProxyCheck outcome = checkProxy(c.choice, limits);
        EXPECT_EQ(outcome, c.outcome) << nameOf(outcome) << ", not " << nameOf(c.outcome);
    }
    // Only the tries that reached the store got there, each through its proxy or straight as chosen.
    const auto received = store.requests();
    ASSERT_EQ(received.size(), 6u);
    for (size_t i = 0; i < received.size(); ++i) {
        EXPECT_EQ(received[i].clientAddress, i == 4 ? "127.0.0.1" : testing_support::kProxiedAddress) << i;
    }
}

}  // namespace
