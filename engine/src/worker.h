#pragma once

#include "http_headers.h"
#include "proxy_route.h"

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace xldl {

class Task;

// What every transfer of the engine shares: set by the engine, read when a transfer starts.
struct TransferSettings {
    std::string userAgent;
    std::string caFile;             // empty for the system's trust store
    int64_t maxBytesPerSecond = 0;  // the engine's limit shared by this transfer; 0 for no limit
    ProxySetting proxy;
};

// The receive buffer libcurl holds for a transfer from its start to its end: sized by what the transfer
// brings when that is known (`expectedBytes`, -1 when not) and by its share of a speed limit
// (`bytesPerSecond`, 0 without one).
long receiveBufferBytes(int64_t expectedBytes, int64_t bytesPerSecond);

// How many bytes a transfer gathers before they go to the file, for `remainingBytes` still to come
// (-1 when not known).
size_t stageBytes(int64_t remainingBytes);

// One HTTP request of a task, for one segment of the file (or, before the size is known, the probe that
// learns it). The task decides what to do with the answer; the worker only carries it.
class Worker {
public:
    // Asks for bytes `from` to `to` (inclusive); `to` < 0 asks for everything from `from` on, and
    // `useRange` false sends no Range at all.
    Worker(Task& task, int segment, int64_t from, int64_t to, bool useRange);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    // Builds the request; false when libcurl refuses an option. A non-empty `ifRange` (a validator of
    // the file) asks for the range only if the file is still that one, else for the whole new file.
    // `expectedBytes` is what the answer should bring, -1 when that is not known yet.
    bool configure(const std::string& url, const std::string& referrer, long stallSeconds,
                   const TransferSettings& settings, const std::string& ifRange, int64_t expectedBytes);
    CURL* easy() const { return easy_; }
    Task& task() const { return task_; }
    long responseCode() const;
    // Whether the transfer, ended with `result`, ended because the proxy turned its login down or wanted
    // one that was not given.
    bool proxyRefusedLogin(CURLcode result) const;

    // The request.
    int segment;
    const int64_t requestFrom;
    int64_t requestTo;  // < 0: open-ended
    const bool rangeRequested;

    // The latest answer's head (a redirect's head is replaced by the next one).
    int status = 0;
    std::optional<ContentRange> contentRange;
    int64_t contentLength = -1;
    std::string etag;
    std::string lastModified;
    std::optional<std::chrono::seconds> retryAfter;

    // The body.
    bool accepted = false;
    int64_t streamPos = 0;    // file offset of the next byte that arrives
    bool reachedEnd = false;  // stopped on purpose: its segment is complete, or its request answered
    bool yielded = false;     // gave its segment back without writing, to be asked for again by one stream
    int failCode = 0;         // why the task must fail (or kDiskFull), set before the transfer is aborted
    bool restart = false;     // the file on the server is not the one begun: the download starts over
    bool lengthLies = false;  // another size than before for the same ETag: not believed, tried again
    bool pausedByLimit = false;
    // When the speed limit last paused it: while it does, the host sends faster than the transfer reads,
    // and the connection's buffers hold what the host sent ahead.
    std::chrono::steady_clock::time_point heldBackAt{};
    // When the server last sent anything: a transfer silent for too long is given up and tried again.
    std::chrono::steady_clock::time_point lastActivity = std::chrono::steady_clock::now();

    // Bytes counted as done but not yet in the file: libcurl hands over 16 KiB at a time, and fewer,
    // larger writes cost less. Written once `stageLimit` bytes are gathered.
    std::vector<char> staged;
    int64_t stagedAt = 0;
    size_t stageLimit = 0;

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static size_t onBody(char* data, size_t size, size_t count, void* self);

    Task& task_;
    CURL* easy_ = nullptr;
    curl_slist* headers_ = nullptr;
    std::string range_;
};

}  // namespace xldl
