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
    // An empty body has no satisfiable range, and size - 1 below would wrap around.
    if (value.rfind("bytes=", 0) != 0 || size == 0) {
        return std::nullopt;
    }
    const std::string rangeText = value.substr(6);
    const size_t dash = rangeText.find('-');
    // A dash in front, as in "bytes=-500", asks for the tail. That form is not supported and is
    // treated as no range.
    if (dash == std::string::npos || dash == 0) {
        return std::nullopt;
    }
    ByteRange range;
    range.first = std::stoull(rangeText.substr(0, dash));
    // With 100 bytes, "bytes=10-" and "bytes=10-500" both end at 99. "bytes=200-" gives 200 > 99
    // and so no range, which serve answers with the whole body.
    range.last = dash + 1 < rangeText.size() ? std::stoull(rangeText.substr(dash + 1)) : size - 1;
    range.last = std::min(range.last, size - 1);
    if (range.first > range.last) {
        return std::nullopt;
    }
    return range;
}

using Clock = std::chrono::steady_clock;

// Sends everything, however many calls it takes; false means the connection failed on the way.
bool sendSome(int fd, const char* data, size_t size) {
    while (size > 0) {
        // Without MSG_NOSIGNAL, a client that has hung up would kill the test process with
        // SIGPIPE.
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
    : FaultServer(std::move(body), [&] {
          Script script;
          script.fault = fault;
          script.pause = pause;
          return script;
      }()) {}

FaultServer::FaultServer(std::string body, Script script)
    : body_(std::move(body)), script_(std::move(script)) {
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        throw std::runtime_error("fault server: no pipe");
    }
    // Port 0 lets the system choose a free port, which listenOn reads back into port_.
    listenOn(0);
    if (listenFd_ < 0) {
        throw std::runtime_error("fault server: cannot listen");
    }
    // Started last, because the thread uses the pipe and the listening socket at once.
    acceptor_ = std::thread([this] { acceptLoop(); });
}

void FaultServer::listenOn(int port) {
    // Non-blocking, so that accept4 returns at once when no connection is pending.
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // Address reuse allows the same port to be bound again after a refusal, while old connections
    // still linger on it.
    const int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listenFd_, 128) != 0 ||
        ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listenFd_ >= 0) {
            ::close(listenFd_);
        }
        // -1 reports the failure: the constructor throws, while acceptLoop tries again later.
        listenFd_ = -1;
        return;
    }
    port_ = ntohs(address.sin_port);
}

FaultServer::~FaultServer() {
    // Closing the write end wakes every thread waiting on the read end.
    ::close(wakeFds_[1]);
    // The acceptor goes first, as it is the one that adds to connections_. The read end is closed
    // only once no thread can be polling it.
    acceptor_.join();
    for (auto& connection : connections_) {
        connection.join();
    }
    ::close(wakeFds_[0]);
    if (listenFd_ >= 0) {
        ::close(listenFd_);
    }
}

void FaultServer::refuseFor(std::chrono::milliseconds gap) {
    // Kept as a plain tick count so that it fits an atomic. The acceptor notices it when its
    // current wait of up to 20 ms is over.
    refusedUntil_ = (Clock::now() + gap).time_since_epoch().count();
}

void FaultServer::changeBody(std::string body) {
    std::lock_guard lock(mutex_);
    changedBody_ = std::make_shared<const std::string>(std::move(body));
}

std::string FaultServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<FaultServer::Request> FaultServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Returns false only when the server is stopping; a timeout also gives true. Called with the wake
// pipe itself as fd, it is a sleep that a stop cuts short.
bool FaultServer::waitReadable(int fd, std::chrono::milliseconds limit) const {
    pollfd fds[2] = {{fd, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
    while (::poll(fds, 2, static_cast<int>(limit.count())) < 0) {
    }
    return (fds[1].revents & (POLLIN | POLLHUP)) == 0;
}

bool FaultServer::sendAll(int fd, const char* data, size_t size, int request) {
    constexpr size_t kPiece = 64 * 1024;
    const bool body = request >= 0;
    const bool paced = body && script_.pause.count() > 0;
    size_t burst = paced ? script_.burst : size;
    while (size > 0) {
        const size_t piece = paced ? std::min(size, std::max(burst, kPiece)) : size;
        if (!sendSome(fd, data, piece)) {
            return false;
        }
        if (body) {
            bodyBytesSent_ += piece;
            std::lock_guard lock(mutex_);
            requests_[static_cast<size_t>(request)].bodyBytes += piece;
        }
        data += piece;
        size -= piece;
        burst = 0;
        // Between pieces only: an answer whose last byte is out is over.
        if (paced && size > 0 && !waitReadable(wakeFds_[0], script_.pause)) {
            return false;  // the server is stopping
        }
    }
    return true;
}

void FaultServer::acceptLoop() {
    for (;;) {
        const auto refusedUntil = Clock::time_point(Clock::duration(refusedUntil_.load()));
        if (Clock::now() < refusedUntil) {
            // Closing the socket makes new connections fail outright. Left open, they would queue
            // up and be served later.
            if (listenFd_ >= 0) {
                ::close(listenFd_);
                listenFd_ = -1;
            }
            if (!waitReadable(wakeFds_[0], std::chrono::milliseconds(20))) {
                return;
            }
            continue;
        }
        if (listenFd_ < 0) {
            // Takes the same port again, so that addresses handed out earlier stay valid.
            listenOn(port_);
            if (listenFd_ < 0 && !waitReadable(wakeFds_[0], std::chrono::milliseconds(20))) {
                return;
            }
            continue;
        }
        // The short limit brings the loop back to look at refusedUntil_ even when no client comes.
        if (!waitReadable(listenFd_, std::chrono::milliseconds(20))) {
            return;
        }
        // Fails harmlessly after a mere timeout. The accepted socket does not inherit non-blocking
        // mode on Linux, so serve can use blocking calls.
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
    std::shared_ptr<const std::string> changed;
    {
        std::lock_guard lock(mutex_);
        index = requests_.size();
        requests_.push_back(request);
        changed = changedBody_;
    }

    const bool later = index > 0 && script_.laterBody &&
                       (script_.laterRequests < 0 || static_cast<int>(index) <= script_.laterRequests);
    const std::string& body = changed ? *changed : later ? *script_.laterBody : body_;
    const bool faulty = script_.faultyRequests < 0 || static_cast<int>(index) < script_.faultyRequests;
    const Fault fault = faulty ? script_.fault : Fault::None;
    const std::string validator = script_.etag.empty() ? "" : "ETag: " + script_.etag + "\r\n";
    if (fault == Fault::Unavailable || fault == Fault::NotFound) {
        const std::string reply =
            std::string(fault == Fault::Unavailable ? "HTTP/1.1 503 Service Unavailable\r\nRetry-After: 1\r\n"
                                                    : "HTTP/1.1 404 Not Found\r\n") +
            "Content-Length: 0\r\nConnection: close\r\n\r\n";
        sendSome(fd, reply.data(), reply.size());
        ::close(fd);
        return;
    }

    auto range = request.headers.count("range") ? parseRange(request.headers["range"], body.size())
                                                : std::optional<ByteRange>();
    if (!script_.ignoreIfRange && request.headers.count("if-range") &&
        request.headers["if-range"] != script_.etag) {
        range.reset();  // another file than the client began: the whole of this one
    }
    bool partial = range.has_value();
    if (script_.ignoreRange || fault == Fault::IgnoreRange || fault == Fault::NoLength ||
        (fault == Fault::RangeOnlyFirst && index > 0)) {
        partial = false;
    }
    size_t first = partial ? range->first : 0;
    const size_t last = partial ? range->last : body.size() - 1;
    const size_t count = body.empty() ? 0 : last - first + 1;
    const size_t announced = partial && fault == Fault::IgnoreRangeEnd ? body.size() - first : count;
    std::string reply = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    if (partial) {
        if (fault == Fault::WrongContentRange && first > 0) {
            ++first;
        }
        reply += "Content-Range: bytes " + std::to_string(first) + "-" +
                 std::to_string(first + announced - 1) + "/" + std::to_string(body.size()) + "\r\n";
    }
    if (fault != Fault::NoLength) {
        reply += "Content-Length: " + std::to_string(announced + (faulty ? script_.overstate : 0)) + "\r\n";
    }
    reply += validator + "Connection: close\r\n\r\n";

    const bool cut = fault == Fault::CutShort || fault == Fault::Reset || fault == Fault::Stall;
    const size_t cutAt = script_.faultAfter == SIZE_MAX ? count / 2 : script_.faultAfter;
    const size_t bodyBytes =
        std::min(cut ? std::min(cutAt, count) : count, body.size() - std::min(first, body.size()));
    const int most = ++sending_;
    for (int seen = mostAtOnce_; most > seen && !mostAtOnce_.compare_exchange_weak(seen, most);) {
    }
    const bool sent = sendAll(fd, reply.data(), reply.size(), -1) &&
                      sendAll(fd, body.data() + first, bodyBytes, static_cast<int>(index));
    --sending_;
    if (sent) {
        if (fault == Fault::Stall || fault == Fault::IgnoreRangeEnd) {
            // Hold the connection, silent, until the stall is over, the client gives up or the server stops.
            const auto until = Clock::now() + script_.stallFor;
            while (
                Clock::now() < until &&
                waitReadable(fd, std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) +
                                     std::chrono::milliseconds(1)) &&
                Clock::now() < until && ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) != 0) {
            }
        } else if (fault == Fault::Reset) {
            const linger abort{1, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        }
    }
    ::close(fd);
}

}  // namespace testing_support
