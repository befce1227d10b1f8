/*
 * Runs an nginx process for a test, from a temporary folder that holds its configuration, log and
 * pid file. The constructor makes the folder and calls tryStart until one attempt comes up; each
 * attempt picks two ports, writes a new configuration, spawns the binary and waits for the pid
 * file. The ports of the successful attempt are the ones the URL methods use. The destructor stops
 * the process before it removes the folder.
 */
#include "support/nginx_server.h"

#include "support/https_test_server.h"
#include "support/server_launch.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program; it hands the test's environment on to nginx.
extern char** environ;

namespace fs = std::filesystem;

namespace testing_support {

namespace {

// A port found free can be taken by another process before nginx binds it, so a failed start is
// repeated with new ports.
constexpr int kStartAttempts = 10;

// Takes the first executable candidate and does not search PATH. An empty path means none was
// found, which available() reports as false.
fs::path nginxBinary() {
    for (const char* candidate : {"/usr/sbin/nginx", "/usr/local/sbin/nginx", "/usr/bin/nginx"}) {
        if (::access(candidate, X_OK) == 0) {
            return candidate;
        }
    }
    return {};
}

}  // namespace

bool NginxServer::available() {
    return !nginxBinary().empty();
}

NginxServer::NginxServer(fs::path root) : NginxServer(std::move(root), Options{}) {}

NginxServer::NginxServer(fs::path root, Options options)
    : root_(std::move(root)), options_(std::move(options)) {
    // mkdtemp replaces the X's in place, so it needs a writable string, which afterwards holds the
    // real folder name.
    std::string pattern = (fs::temp_directory_path() / "tavrinel-nginx-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    prefix_ = pattern;
    fs::create_directories(prefix_ / "tmp");
    for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
        if (tryStart()) {
            return;
        }
    }
    // The log has to be read before its folder goes. The folder is removed here because the
    // destructor does not run when the constructor throws.
    const std::string log = readText(prefix_ / "error.log");
    std::error_code ec;
    fs::remove_all(prefix_, ec);
    throw std::runtime_error("nginx did not start: " + log);
}

NginxServer::~NginxServer() {
    stop();
    std::error_code ec;
    fs::remove_all(prefix_, ec);
}

// False means that another attempt with other ports may succeed; a failing spawn throws instead,
// since new ports would not help.
bool NginxServer::tryStart() {
    httpPort_ = freeLoopbackPort();
    httpsPort_ = freeLoopbackPort();
    // Port 0 counts as no port found, and nginx cannot listen twice on the same address and port.
    if (httpPort_ == 0 || httpsPort_ == 0 || httpPort_ == httpsPort_) {
        return false;
    }
    const fs::path pidFile = prefix_ / "nginx.pid";
    fs::remove(pidFile);
    const std::string tmp = (prefix_ / "tmp").string();
    std::ofstream config(prefix_ / "nginx.conf", std::ios::trunc);
    // Without the daemon step the spawned process stays the nginx master, so pid_ is the process
    // to signal and the number in the pid file.
    config << "daemon off;\nmaster_process on;\nworker_processes " << options_.workers << ";\n";
    // Running as root, nginx would hand its workers to "nobody", who cannot read a private temp folder.
    if (::geteuid() == 0) {
        config << "user root;\n";
    }
    config << "pid " << pidFile.string() << ";\n"
           << "error_log " << (prefix_ / "error.log").string() << " warn;\n"
           << "events { worker_connections 4096; }\n"
           << "http {\n"
           << "  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 100000;\n"
           << "  default_type application/octet-stream;\n"
           << "  client_body_temp_path " << tmp << "/body;\n  proxy_temp_path " << tmp << "/proxy;\n"
           << "  fastcgi_temp_path " << tmp << "/fastcgi;\n  uwsgi_temp_path " << tmp << "/uwsgi;\n"
           << "  scgi_temp_path " << tmp << "/scgi;\n"
           << "  server {\n"
           << "    listen 127.0.0.1:" << httpPort_ << ";\n"
           << "    listen 127.0.0.1:" << httpsPort_ << " ssl;\n"
           << "    ssl_certificate " << (certsDir() / "server.pem").string() << ";\n"
           << "    ssl_certificate_key " << (certsDir() / "server.key").string() << ";\n"
           << "    root " << root_.string() << ";\n";
    if (!options_.limitRate.empty()) {
        config << "    limit_rate " << options_.limitRate << ";\n";
    }
    // The "=" matches the whole path only: /status/403 returns 403, while /status/4030 is looked
    // up in the served folder.
    for (const int status : {400, 401, 403, 410, 500, 503}) {
        config << "    location = /status/" << status << " { return " << status << "; }\n";
    }
    config << "  }\n}\n";
    // Flushes the configuration to disk before nginx reads it.
    config.close();

    const std::string binary = nginxBinary().string();
    // "-e" sets the log before the configuration is read, so early errors also land in the file
    // the constructor quotes.
    std::vector<std::string> args = {binary,
                                     "-p",
                                     prefix_.string() + "/",
                                     "-c",
                                     (prefix_ / "nginx.conf").string(),
                                     "-e",
                                     (prefix_ / "error.log").string()};
    std::vector<char*> argv;
    // These pointers lead into args, which must stay unchanged until the spawn is done.
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (::posix_spawn(&pid_, binary.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start nginx");
    }
    // nginx writes its pid file only after it has bound its ports.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // nginx has exited, for instance because a port was taken. waitpid has already reaped it,
        // so pid_ is cleared to keep stop() from signalling a number the system may reuse.
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        // Comparing the number also covers a file without one, which gives 0, and one half
        // written: "12" does not match pid 1234.
        if (std::atoi(readText(pidFile).c_str()) == pid_) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Time ran out with the process still alive; it must be gone before the next attempt uses the
    // same folder.
    stop();
    return false;
}

// Can be called again without effect, as pid_ is -1 afterwards. It blocks until nginx has exited,
// which also leaves no zombie behind.
void NginxServer::stop() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
}

std::string NginxServer::httpUrl(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(httpPort_) + std::string(path);
}

std::string NginxServer::httpsUrl(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(httpsPort_) + std::string(path);
}

}  // namespace testing_support
