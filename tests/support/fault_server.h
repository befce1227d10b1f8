#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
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
        CutShort,           // announces every byte asked for, sends half of them, closes
        Reset,              // sends half of the bytes asked for, then resets the connection
        Stall,              // sends half of the bytes asked for, then nothing while the connection lasts
        WrongContentRange,  // a range that does not start at 0 comes back one byte later than asked
        NoLength,           // 200, no Content-Length, the end of the body is the end of the connection
    };

    struct Request {
        std::string target;
        std::map<std::string, std::string> headers;  // names in lower case
    };

    // With a `pause`, the body goes out in 64 KiB pieces with that pause between them, so that a client
    // has time to open its other connections while the first answer is still arriving.
    FaultServer(std::string body, Fault fault,
                std::chrono::milliseconds pause = std::chrono::milliseconds(0));
    ~FaultServer();
    FaultServer(const FaultServer&) = delete;
    FaultServer& operator=(const FaultServer&) = delete;

    std::string url(std::string_view path = "/file.bin") const;
    std::vector<Request> requests() const;

private:
    void acceptLoop();
    void serve(int fd);
    bool waitReadable(int fd) const;

    const std::string body_;
    const Fault fault_;
    const std::chrono::milliseconds pause_;
    int listenFd_ = -1;
    int port_ = 0;
    int wakeFds_[2] = {-1, -1};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
    std::thread acceptor_;
};

}  // namespace testing_support
