#pragma once

#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_support {

// The words that start a program so that it is killed when the test that started it dies before it could
// end the program itself (a crash, an abort): empty where setpriv is missing.
std::vector<std::string> dyingWithTheTest();

// The address the test proxies connect onward from. A server on 127.0.0.1 that sees a request from it
// knows that the request came through a proxy; one from 127.0.0.1 came straight.
inline constexpr const char* kProxiedAddress = "127.0.0.2";

// A real proxy from the system's packages on 127.0.0.1 and a free port: tinyproxy for HTTP (with Basic
// authentication when given a login), microsocks for SOCKS5 (with its user and password when given
// one). It runs from a temporary folder of its own as a child of the test, from construction to
// destruction, and connects onward from kProxiedAddress.
class ProxyServer {
public:
    enum class Kind { Http, Socks5 };
    struct Login {
        std::string user;
        std::string password;
    };

    // Throws std::runtime_error when the proxy cannot be started.
    explicit ProxyServer(Kind kind, std::optional<Login> login = std::nullopt);
    ~ProxyServer();
    ProxyServer(const ProxyServer&) = delete;
    ProxyServer& operator=(const ProxyServer&) = delete;

    // Whether the proxy's program is installed.
    static bool available(Kind kind);

    Kind kind() const { return kind_; }
    int port() const { return port_; }
    // "http://127.0.0.1:<port>" or "socks5h://127.0.0.1:<port>", as a proxy variable of the
    // environment names it.
    std::string url() const;

    // Ends it at once, as a crash would; its port closes with it.
    void kill();
    // Starts it again on the same port. Throws std::runtime_error when it cannot.
    void restart();

    // Where it connected onward, one "host:port" per connection, in order, as its own log tells.
    std::vector<std::string> relayed() const;
    // How many of those went to `hostPort`.
    std::size_t relayedTo(const std::string& hostPort) const;

private:
    bool tryStart();

    Kind kind_;
    std::optional<Login> login_;
    std::filesystem::path dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace testing_support
