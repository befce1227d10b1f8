#include "service/transport.h"

#include "service/curl_library.h"
#include "service/https_policy.h"

#include <atomic>
#include <cctype>
#include <memory>
#include <mutex>
#include <string_view>

namespace {

std::atomic<bool> g_cancelled{false};
std::mutex g_limitsMutex;
TransferLimits g_limits;

// libcurl calls it about once a second even while nothing arrives, so a cancelled request ends soon.
int stopWhenCancelled(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return g_cancelled.load() ? 1 : 0;
}

struct SlistCleanup {
    const CurlLibrary* curl;
    void operator()(curl_slist* list) const { curl->slistFreeAll(list); }
};
using HeaderList = std::unique_ptr<curl_slist, SlistCleanup>;

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendEncoded(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0x0F];
        }
    }
}

// Where the body goes, and how much of it is taken.
struct BodySink {
    std::string& bytes;
    size_t maxBytes;
    bool tooLarge = false;
};

size_t appendBody(char* data, size_t size, size_t count, void* target) {
    auto& sink = *static_cast<BodySink*>(target);
    if (sink.bytes.size() + size * count > sink.maxBytes) {
        sink.tooLarge = true;
        return 0;  // ends the transfer
    }
    sink.bytes.append(data, size * count);
    return size * count;
}

// Called once per header line, for every answer on the way (redirects, "100 Continue"); a new status
// line starts a new answer, so only the final one is left at the end.
size_t appendHeaderLine(char* data, size_t size, size_t count, void* target) {
    auto& header = *static_cast<std::string*>(target);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        header.clear();
    }
    header.append(line);
    return size * count;
}

HeaderList requestHeaders(const CurlLibrary& curl) {
    curl_slist* list = nullptr;
    for (const char* line : {"Content-Type: application/x-www-form-urlencoded",
                             // An empty value stops libcurl from sending "Expect: 100-continue" on larger
                             // bodies, which would only cost a round trip.
                             "Expect:"}) {
        curl_slist* grown = curl.slistAppend(list, line);
        if (grown == nullptr) {
            curl.slistFreeAll(list);
            return HeaderList(nullptr, SlistCleanup{&curl});
        }
        list = grown;
    }
    return HeaderList(list, SlistCleanup{&curl});
}

bool configure(const CurlLibrary& library, CURL* curl, const std::string& url, const std::string& body,
               curl_slist* headers, BodySink& sink, TransferResult& result) {
    CurlOptions options(library, curl);
    applyHttpsPolicy(options);
    options.set(CURLOPT_URL, url.c_str());

    options.set(CURLOPT_POST, 1L);
    options.set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    options.set(CURLOPT_POSTFIELDS, body.c_str());
    options.set(CURLOPT_HTTPHEADER, headers);
    options.set(CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));

    const TransferLimits limits = transferLimits();
    options.set(CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    // A store that accepts and then goes quiet must not hold a window or the exit for minutes.
    options.set(CURLOPT_LOW_SPEED_LIMIT, 1L);
    options.set(CURLOPT_LOW_SPEED_TIME, limits.silentSeconds);
    options.set(CURLOPT_TIMEOUT, limits.totalSeconds);
    // A length announced above the cap ends the transfer before the body; one not announced is caught
    // as it arrives.
    options.set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(sink.maxBytes));
    options.set(CURLOPT_NOPROGRESS, 0L);
    options.set(CURLOPT_XFERINFOFUNCTION, &stopWhenCancelled);

    options.set(CURLOPT_FORBID_REUSE, 1L);

    options.set(CURLOPT_WRITEFUNCTION, appendBody);
    options.set(CURLOPT_WRITEDATA, &sink);
    options.set(CURLOPT_HEADERFUNCTION, appendHeaderLine);
    options.set(CURLOPT_HEADERDATA, &result.rawHeader);
    return options.ok();
}

}  // namespace

std::string formEncode(const FormFields& fields) {
    std::string out;
    for (const auto& [key, value] : fields) {
        if (!out.empty()) {
            out += '&';
        }
        appendEncoded(out, key);
        out += '=';
        appendEncoded(out, value);
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    std::string out;
    appendEncoded(out, text);
    return out;
}

TransferLimits transferLimits() {
    std::lock_guard lock(g_limitsMutex);
    return g_limits;
}

void setTransferLimits(const TransferLimits& limits) {
    std::lock_guard lock(g_limitsMutex);
    g_limits = limits;
}

void cancelStoreTransfers() {
    g_cancelled = true;
}

void resumeStoreTransfers() {
    g_cancelled = false;
}

bool storeTransfersCancelled() {
    return g_cancelled.load();
}

TransferResult postForm(const std::string& url, const FormFields& bodyFields, const FormFields& queryFields) {
    const CurlLibrary* library = curlLibrary();
    if (library == nullptr || g_cancelled.load()) {
        return {};
    }

    std::string fullUrl = url;
    if (!queryFields.empty()) {
        // Addresses handed out by the service (the QR code's) may carry a query of their own.
        fullUrl += url.find('?') == std::string::npos ? '?' : '&';
        fullUrl += formEncode(queryFields);
    }
    const std::string body = formEncode(bodyFields);

    EasyHandle curl(library->easyInit(), EasyCleanup{library});
    HeaderList headers = requestHeaders(*library);
    if (!curl || !headers) {
        return {};
    }

    TransferResult result;
    BodySink sink{result.body, transferLimits().maxBodyBytes};
    if (!configure(*library, curl.get(), fullUrl, body, headers.get(), sink, result)) {
        return {};
    }
    // A transfer cut off half-way must not pass for an answer, whatever status it started with.
    if (const CURLcode code = library->easyPerform(curl.get()); code != CURLE_OK) {
        TransferResult failed;
        if (code == CURLE_FILESIZE_EXCEEDED || (code == CURLE_WRITE_ERROR && sink.tooLarge)) {
            failed.stoppedBy = TransferStop::TooLarge;
        } else if (code == CURLE_UNSUPPORTED_PROTOCOL && isHttpsUrl(fullUrl)) {
            // Only a redirect can have led an https request elsewhere.
            failed.stoppedBy = TransferStop::LeftHttps;
        }
        return failed;
    }
    long status = 0;
    if (library->easyGetinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status) != CURLE_OK) {
        return {};
    }
    result.status = static_cast<int32_t>(status);
    return result;
}

bool isUsableReply(const TransferResult& result) {
    return result.status >= 200 && result.status <= 206 && result.body.size() > 10;
}

bool isHttpsUrl(std::string_view url) {
    constexpr std::string_view kScheme = "https://";
    if (url.size() < kScheme.size()) {
        return false;
    }
    for (size_t i = 0; i < kScheme.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) {
            return false;
        }
    }
    return true;
}
