#include "worker.h"

#include "retry_policy.h"
#include "task.h"
#include "text.h"

#include <algorithm>
#include <string_view>

namespace xldl {

namespace {

// Fewer, larger reads: over plain HTTP libcurl hands over up to its buffer at once (over TLS a record,
// 16 KiB, whatever the buffer). A quarter of what a transfer brings is enough for that, and a buffer
// never drops below one record.
constexpr long kReceiveBuffer = 512 * 1024;
constexpr long kSmallestReceiveBuffer = 16 * 1024;
// The first request of a new download does not know the size: about what curl itself reads with.
constexpr long kUnsizedReceiveBuffer = 128 * 1024;
// Under a limit the engine's limiter pauses a transfer only between buffers: sized so, a buffer is a
// small part of a second's worth.
constexpr long kSmallestLimitedBuffer = 1024;
constexpr size_t kStageBytes = 256 * 1024;
constexpr size_t kSmallestStage = 16 * 1024;
constexpr long kMaxRedirects = 10;

}  // namespace

long receiveBufferBytes(int64_t expectedBytes, int64_t bytesPerSecond) {
    long bytes = expectedBytes < 0 ? kUnsizedReceiveBuffer
                                   : static_cast<long>(std::clamp<int64_t>(
                                         expectedBytes / 4, kSmallestReceiveBuffer, kReceiveBuffer));
    if (bytesPerSecond > 0) {
        bytes = std::min(bytes, static_cast<long>(std::clamp<int64_t>(
                                    bytesPerSecond / 100, kSmallestLimitedBuffer, kReceiveBuffer)));
    }
    return bytes;
}

size_t stageBytes(int64_t remainingBytes) {
    if (remainingBytes < 0) {
        return kStageBytes;
    }
    return static_cast<size_t>(std::clamp<int64_t>(remainingBytes / 4, kSmallestStage, kStageBytes));
}

Worker::Worker(Task& task, int segmentIndex, int64_t from, int64_t to, bool useRange)
    : segment(segmentIndex), requestFrom(from), requestTo(to), rangeRequested(useRange), task_(task) {
    if (useRange) {
        range_ = std::to_string(from) + "-" + (to >= 0 ? std::to_string(to) : std::string());
    }
}

Worker::~Worker() {
    if (easy_ != nullptr) {
        curl_easy_cleanup(easy_);
    }
    curl_slist_free_all(headers_);
}

bool Worker::configure(const std::string& url, const std::string& referrer, long stallSeconds,
                       const TransferSettings& settings, const std::string& ifRange, int64_t expectedBytes) {
    easy_ = curl_easy_init();
    if (easy_ == nullptr) {
        return false;
    }
    bool ok = true;
    auto set = [&](CURLoption option, auto value) {
        ok = ok && curl_easy_setopt(easy_, option, value) == CURLE_OK;
    };
    set(CURLOPT_URL, url.c_str());
    set(CURLOPT_PRIVATE, static_cast<void*>(this));
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    // An address that is plain already may move anywhere a plain one may; one that began private never
    // goes on in the clear.
    set(CURLOPT_REDIR_PROTOCOLS_STR, startsWithNoCase(url, "https://") ? "https" : "http,https");
    set(CURLOPT_FOLLOWLOCATION, 1L);
    set(CURLOPT_MAXREDIRS, kMaxRedirects);
    // Every segment needs a connection of its own; HTTP/2 would put them all on one.
    set(CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    set(CURLOPT_FAILONERROR, 1L);
    set(CURLOPT_SSL_VERIFYPEER, 1L);
    set(CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.caFile.empty()) {
        set(CURLOPT_CAINFO, settings.caFile.c_str());
        set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
    }
    set(CURLOPT_USERAGENT, settings.userAgent.c_str());
    const ProxyRoute route = routeFor(settings.proxy, url);
    set(CURLOPT_PROXY, route.proxy.c_str());
    set(CURLOPT_NOPROXY, route.noProxy.c_str());
    if (!route.user.empty()) {
        set(CURLOPT_PROXYUSERNAME, route.user.c_str());
        set(CURLOPT_PROXYPASSWORD, route.password.c_str());
    }
    if (!referrer.empty()) {
        set(CURLOPT_REFERER, referrer.c_str());
    }
    if (!range_.empty()) {
        set(CURLOPT_RANGE, range_.c_str());
        if (!ifRange.empty()) {
            headers_ = curl_slist_append(headers_, ("If-Range: " + ifRange).c_str());
            ok = ok && headers_ != nullptr;
            set(CURLOPT_HTTPHEADER, headers_);
        }
    }
    // Silence after that is caught by the task: libcurl's own low-speed check averages over seconds
    // of earlier bytes, and notices a stall only that much later.
    set(CURLOPT_CONNECTTIMEOUT, stallSeconds);
    set(CURLOPT_BUFFERSIZE, receiveBufferBytes(expectedBytes, settings.maxBytesPerSecond));
    set(CURLOPT_HEADERFUNCTION, &Worker::onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(this));
    set(CURLOPT_WRITEFUNCTION, &Worker::onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(this));
    return ok;
}

long Worker::responseCode() const {
    long code = 0;
    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
    return code;
}

bool Worker::proxyRefusedLogin(CURLcode result) const {
    // An HTTP proxy answers a tunnel's CONNECT itself; some say 401 rather than 407 to a wrong login.
    long tunnelStatus = 0;
    curl_easy_getinfo(easy_, CURLINFO_HTTP_CONNECTCODE, &tunnelStatus);
    if (tunnelStatus == 407 || tunnelStatus == 401) {
        return true;
    }
    if (result == CURLE_HTTP_RETURNED_ERROR) {
        return responseCode() == 407;  // a plain http request through the proxy
    }
    if (result == CURLE_PROXY) {
        long socksError = CURLPX_OK;
        curl_easy_getinfo(easy_, CURLINFO_PROXY_ERROR, &socksError);
        return socksError == CURLPX_NO_AUTH || socksError == CURLPX_USER_REJECTED ||
               socksError == CURLPX_LONG_USER || socksError == CURLPX_LONG_PASSWD;
    }
    return false;
}

size_t Worker::onHeader(char* data, size_t size, size_t count, void* self) {
    auto& worker = *static_cast<Worker*>(self);
    worker.lastActivity = std::chrono::steady_clock::now();
    const std::string_view line(data, size * count);
    std::string_view value;
    if (const int code = statusOfLine(line); code != 0) {
        worker.status = code;
        worker.contentRange.reset();
        worker.contentLength = -1;
        worker.etag.clear();
        worker.lastModified.clear();
        worker.retryAfter.reset();
    } else if (headerValue(line, "ETag", value)) {
        worker.etag = value;
    } else if (headerValue(line, "Last-Modified", value)) {
        worker.lastModified = value;
    } else if (headerValue(line, "Retry-After", value)) {
        worker.retryAfter = parseRetryAfter(value);
    } else if (headerValue(line, "Content-Range", value)) {
        worker.contentRange = parseContentRange(value);
    } else if (headerValue(line, "Content-Length", value)) {
        worker.contentLength = parseDecimal(value).value_or(-1);
    }
    return size * count;
}

size_t Worker::onBody(char* data, size_t size, size_t count, void* self) {
    auto& worker = *static_cast<Worker*>(self);
    worker.lastActivity = std::chrono::steady_clock::now();
    return worker.task_.consume(worker, data, size * count);
}

}  // namespace xldl
