/*
 * Starts tinyproxy or microsocks as a child process and learns from its log where it connected.
 * The constructor makes a folder and tries free ports until tryStart() sees the proxy accept a
 * connection. kill() and restart() keep the port and the folder, so url() stays valid across them.
 * pid_ is above zero only while there is a child to reap, and every path that reaps it sets it
 * back to -1.
 */
#include "support/proxy_servers.h"

#include "support/server_launch.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// A port found free can be taken before the proxy binds it, so each attempt asks for a new one.
constexpr int kStartAttempts = 10;

const char* programOf(ProxyServer::Kind kind) {
    return kind == ProxyServer::Kind::Http ? "/usr/bin/tinyproxy" : "/usr/bin/microsocks";
}

// Connects and closes without sending anything, so the proxy is not asked for an onward connection
// and relayed() gains no entry from the check.
bool accepts(int port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected =
        fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return connected;
}

}  // namespace

// setpriv sets the signal and then executes the program in its own place, so the process id stays
// that of the program. Linux sends this signal when the thread that started the child ends, so
// that thread has to outlive the program. With an empty result the caller's own program becomes
// the first word.
std::vector<std::string> dyingWithTheTest() {
    constexpr const char* kSetpriv = "/usr/bin/setpriv";
    if (::access(kSetpriv, X_OK) != 0) {
        return {};
    }
    return {kSetpriv, "--pdeathsig", "KILL", "--"};
}

bool ProxyServer::available(Kind kind) {
    return ::access(programOf(kind), X_OK) == 0;
}

ProxyServer::ProxyServer(Kind kind, std::optional<Login> login) : kind_(kind), login_(std::move(login)) {
    // mkdtemp replaces the six X characters in place, so it needs a writable string, which then
    // holds the folder's real name.
    std::string pattern = (fs::temp_directory_path() / "tavrinel-proxy-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        port_ = freeLoopbackPort();
        if (port_ != 0 && tryStart()) {
            return;
        }
    }
    // The log has to be read before its folder goes. The folder is removed here because the
    // destructor does not run for an object whose constructor throws.
    const std::string log = readText(dir_ / "proxy.log");
    std::error_code ec;
    fs::remove_all(dir_, ec);
    throw std::runtime_error(std::string(programOf(kind_)) + " did not start: " + log);
}

ProxyServer::~ProxyServer() {
    // The proxy must have ended before the folder is removed, or it could still write there.
    kill();
    std::error_code ec;
    fs::remove_all(dir_, ec);
}

std::string ProxyServer::url() const {
    // With socks5h the client leaves resolving host names to the proxy. The login is not part of
    // the URL, so a test has to pass it separately.
    return std::string(kind_ == Kind::Http ? "http" : "socks5h") + "://127.0.0.1:" + std::to_string(port_);
}

bool ProxyServer::tryStart() {
    const fs::path log = dir_ / "proxy.log";
    const std::string program = programOf(kind_);
    std::vector<std::string> args = dyingWithTheTest();
    args.push_back(program);
    if (kind_ == Kind::Http) {
        // Written anew at each start, since the port may differ from that of the last attempt.
        std::ofstream config(dir_ / "tinyproxy.conf", std::ios::trunc);
        config << "Port " << port_ << "\nListen 127.0.0.1\nBind " << kProxiedAddress << "\n"
               << "Timeout 600\nMaxClients 200\nAllow 127.0.0.1\nDisableViaHeader Yes\n"
               // Info names every connection it opens onward, with its port.
               << "LogLevel Info\nLogFile \"" << log.string() << "\"\n";
        if (login_) {
            config << "BasicAuth " << login_->user << " " << login_->password << "\n";
        }
        // Closing writes out the buffered text before the proxy reads the file.
        config.close();
        // -d keeps tinyproxy in the foreground, so pid_ remains the process to signal and wait
        // for.
        args.insert(args.end(), {"-d", "-c", (dir_ / "tinyproxy.conf").string()});
    } else {
        args.insert(args.end(), {"-i", "127.0.0.1", "-p", std::to_string(port_), "-b", kProxiedAddress});
        if (login_) {
            args.insert(args.end(), {"-u", login_->user, "-P", login_->password});
        }
    }
    // These pointers lead into the strings of args, which must not change until the spawn is done.
    std::vector<char*> argv;
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    // microsocks tells its connections on its standard error; tinyproxy writes its own log file, and its
    // output goes to the same place.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened for appending, so what microsocks logged before a restart still counts in relayed().
    const std::string output = (dir_ / (kind_ == Kind::Http ? "output.log" : "proxy.log")).string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " + program);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // Looked at before accepts(), because another program that holds the port would accept the
        // connection as well. The child is reaped by this call, so pid_ is cleared to keep kill()
        // from signalling a number that may be reused.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;  // the port was taken meanwhile
        }
        if (accepts(port_)) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill();
    return false;
}

void ProxyServer::kill() {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        // Makes a second call do nothing, as when the destructor follows a kill() by the test.
        pid_ = -1;
    }
}

void ProxyServer::restart() {
    // The old process must be gone before the new one can bind the same port. There is one attempt
    // only, as another port would make the url() already handed out wrong.
    kill();
    if (!tryStart()) {
        throw std::runtime_error(std::string(programOf(kind_)) + " did not start again on its port");
    }
}

std::vector<std::string> ProxyServer::relayed() const {
    // tinyproxy: "... opensock: opening connection to 127.0.0.1:4443"; microsocks: "client[4] 127.0.0.1:
    // connected to 127.0.0.1:4443".
    const std::string marker = kind_ == Kind::Http ? "opening connection to " : "connected to ";
    std::vector<std::string> hosts;
    std::istringstream lines(readText(dir_ / "proxy.log"));
    for (std::string line; std::getline(lines, line);) {
        if (const size_t at = line.find(marker); at != std::string::npos) {
            hosts.push_back(line.substr(at + marker.size()));
        }
    }
    return hosts;
}

std::size_t ProxyServer::relayedTo(const std::string& hostPort) const {
    std::size_t count = 0;
    for (const std::string& host : relayed()) {
        count += host == hostPort ? 1 : 0;
    }
    return count;
}

}  // namespace testing_support
