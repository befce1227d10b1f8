#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testing_support {

// A plain HTTP server on 127.0.0.1 that serves one body at every path and misbehaves in one chosen way.
// Each connection carries one request and is closed after it.
class FaultServer {
public:
    enum class Fault {
        None,               // honours a single byte range with 206 and a correct Content-Range
        IgnoreRange,        // always 200 with the whole body
        RangeOnlyFirst,     // honours the first range request, answers every later one with 200
        CutShort,           // announces every byte asked for, sends some of them, closes
        Reset,              // sends some of the bytes asked for, then resets the connection
        Stall,              // sends some of the bytes asked for, then nothing for `stallFor`, then closes
        WrongContentRange,  // a range that does not start at 0 comes back one byte later than asked
        NoLength,           // 200, no Content-Length, the end of the body is the end of the connection
        Unavailable,        // 503 with "Retry-After: 1"
        NotFound,           // 404
        // Answers a range with every byte from its first to the end of the body, as a host that ignores
        // where a range ends does; sends the bytes asked for, then holds the rest back (the connection
        // open and silent) for `stallFor`, as a host that paces each connection may.
        IgnoreRangeEnd,
    };

    struct Script {
        Fault fault = Fault::None;
        // With a pause, the body goes out in 64 KiB pieces with that pause between them, so that a
        // client has time to open its other connections while the first answer is still arriving.
        std::chrono::milliseconds pause{0};
        // With a pause, this much of every answer goes out at once before the pieces begin, as nginx's
        // limit_rate lets a second's worth through first.
        size_t burst = 0;
        // The fault hits this many requests, and the later ones are answered honestly; -1: every one.
        int faultyRequests = -1;
        std::chrono::milliseconds stallFor{std::chrono::hours(1)};
        // How much of the body a cut, reset or stalled answer brings first; by default half.
        size_t faultAfter = SIZE_MAX;
        // The fault's answers announce this many bytes more in Content-Length than they bring.
        size_t overstate = 0;
        // Whatever the fault, every answer is a 200 with the whole body, the Range ignored.
        bool ignoreRange = false;
        // Sent as ETag with every answer when not empty; an If-Range with another tag gets the whole body.
        std::string etag;
        // If-Range is not looked at: a range is answered whatever tag the request names.
        bool ignoreIfRange = false;
        // When set, served in place of the body from the second request on: a file changed on the host.
        std::optional<std::string> laterBody;
        // How many requests, from the second on, get the later body; -1: every one.
        int laterRequests = -1;
    };

    struct Request {
        std::string target;
        std::map<std::string, std::string> headers;  // names in lower case
        size_t bodyBytes = 0;                        // of the answer, sent so far
    };

    FaultServer(std::string body, Fault fault,
                std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    FaultServer(std::string body, Script script);
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string url(std::string_view path = "/file.bin") const;
    std::vector<Request> requests() const;
    // Bytes of body sent so far, over every connection.
    size_t bodyBytesSent() const { return bodyBytesSent_; }
    // The most answers that were being sent at the same time.
    int mostAnswersAtOnce() const { return mostAtOnce_; }
    // Stops listening, so that connections are refused, and listens on the same port again after `gap`.
    void refuseFor(std::chrono::milliseconds gap);
    // Every later request is served `body`, in place of the body and of a later one: the file changed
    // on the host.
    void changeBody(std::string body);

private:
    void listenOn(int port);
    void acceptLoop();
    void serve(int fd);
    bool waitReadable(int fd, std::chrono::milliseconds limit = std::chrono::milliseconds(-1)) const;
    // Sends the head (`request` < 0) or the body of the answer to request number `request`.
    bool sendAll(int fd, const char* data, size_t size, int request);

    const std::string body_;
    const Script script_;
    int listenFd_ = -1;
    int port_ = 0;
    int wakeFds_[2] = {-1, -1};
    std::atomic<size_t> bodyBytesSent_{0};
    std::atomic<int> sending_{0};
    std::atomic<int> mostAtOnce_{0};
    std::atomic<std::chrono::steady_clock::rep> refusedUntil_{0};
    mutable std::mutex mutex_;
    std::shared_ptr<const std::string> changedBody_;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace testing_support
