#include "support/fault_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

namespace testing_support {

namespace {

struct ByteRange {
    size_t first = 0;
    size_t last = 0;  // inclusive
};

// "bytes=a-b" or "bytes=a-", clamped to the body; nullopt when absent or unsatisfiable.
std::optional<ByteRange> parseRange(const std::string& value, size_t size) {
    if (value.rfind("bytes=", 0) != 0 || size == 0) {
        return std::nullopt;
    }
    const std::string rangeText = value.substr(6);
    const size_t dash = rangeText.find('-');
    if (dash == std::string::npos || dash == 0) {
        return std::nullopt;
    }
    ByteRange range;
    range.first = std::stoull(rangeText.substr(0, dash));
    range.last = dash + 1 < rangeText.size() ? std::stoull(rangeText.substr(dash + 1)) : size - 1;
    range.last = std::min(range.last, size - 1);
    if (range.first > range.last) {
        return std::nullopt;
    }
    return range;
}

bool sendAll(int fd, const char* data, size_t size, std::chrono::milliseconds pause = {}) {
    constexpr size_t kPiece = 64 * 1024;
    while (size > 0) {
        if (pause.count() > 0) {
            const size_t piece = std::min(size, kPiece);
            if (!sendAll(fd, data, piece)) {
                return false;
            }
            data += piece;
            size -= piece;
            std::this_thread::sleep_for(pause);
            continue;
        }
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) {
            return false;
        }
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

}  // namespace

FaultServer::FaultServer(std::string body, Fault fault, std::chrono::milliseconds pause)
    : body_(std::move(body)), fault_(fault), pause_(pause) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 128) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        throw std::runtime_error("fault server: cannot listen");
    }
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { acceptLoop(); });
}

FaultServer::~FaultServer() {
    // Closing the write end wakes every thread waiting on the read end.
    ::close(wakeFds_[1]);
    acceptor_.join();
    for (auto& connection : connections_) {
        connection.join();
    }
    ::close(wakeFds_[0]);
    ::close(listenFd_);
}

std::string FaultServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<FaultServer::Request> FaultServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool FaultServer::waitReadable(int fd) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0) {
    }
    return (fds[1].revents & (POLLIN | POLLHUP)) == 0;
}

void FaultServer::acceptLoop() {
    while (waitReadable(listenFd_)) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            connections_.emplace_back([this, fd] { serve(fd); });
        }
    }
}

void FaultServer::serve(int fd) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos && waitReadable(fd)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            ::close(fd);
            return;
        }
        head.append(buffer, static_cast<size_t>(got));
    }
    Request request;
    size_t lineStart = head.find("\r\n");
    if (lineStart == std::string::npos) {
        ::close(fd);
        return;
    }
    const std::string requestLine = head.substr(0, lineStart);
    const size_t firstSpace = requestLine.find(' ');
    request.target = requestLine.substr(firstSpace + 1, requestLine.rfind(' ') - firstSpace - 1);
    for (size_t start = lineStart + 2, end;
         (end = head.find("\r\n", start)) != std::string::npos && end > start; start = end + 2) {
        const std::string line = head.substr(start, end - start);
        const size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(),
                           [](unsigned char c) { return std::tolower(c); });
            request.headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
    size_t index = 0;
    {
        std::lock_guard lock(mutex_);
        index = requests_.size();
        requests_.push_back(request);
    }

    const auto range = request.headers.count("range") ? parseRange(request.headers["range"], body_.size())
                                                      : std::optional<ByteRange>();
    bool partial = range.has_value();
    if (fault_ == Fault::IgnoreRange || fault_ == Fault::NoLength ||
        (fault_ == Fault::RangeOnlyFirst && index > 0)) {
        partial = false;
    }
    size_t first = partial ? range->first : 0;
    const size_t last = partial ? range->last : body_.size() - 1;
    const size_t count = body_.empty() ? 0 : last - first + 1;
    std::string reply = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    if (partial) {
        if (fault_ == Fault::WrongContentRange && first > 0) {
            ++first;
        }
        reply += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(first + count - 1) +
                 "/" + std::to_string(body_.size()) + "\r\n";
    }
    if (fault_ != Fault::NoLength) {
        reply += "Content-Length: " + std::to_string(count) + "\r\n";
    }
    reply += "Connection: close\r\n\r\n";

    const bool halve = fault_ == Fault::CutShort || fault_ == Fault::Reset || fault_ == Fault::Stall;
    const size_t bodyBytes =
        std::min(halve ? count / 2 : count, body_.size() - std::min(first, body_.size()));
    if (sendAll(fd, reply.data(), reply.size()) && sendAll(fd, body_.data() + first, bodyBytes, pause_)) {
        if (fault_ == Fault::Stall) {
            // Hold the connection until the client gives up or the server stops.
            while (waitReadable(fd) && ::recv(fd, buffer, sizeof buffer, 0) > 0) {
            }
        } else if (fault_ == Fault::Reset) {
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
    }
    ::close(fd);
}

}  // namespace testing_support
