#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace testing_support {

// The committed test CA and server certificates (tests/support/certs).
std::filesystem::path certsDir();
// The test CA's certificate: point TAVRINEL_CA_FILE at it to trust the test server.
std::string testCaFile();

// What the server answers on one path.
struct Reply {
    int status = 200;  // a request for a byte range gets 206 and that range instead
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;  // extra header lines, in order
    int delayMs = 0;                                           // wait this long before answering
    std::string location;                                      // sent as "Location" when not empty
    // Announce the whole body in Content-Length, send its first half, then drop the connection.
    bool cutShort = false;
    // The body goes out this many times over, from the one copy held: a large answer for the cost of
    // a small one.
    size_t repeat = 1;
    // With `repeat`, the wait before each copy after the first: a host slow enough for a download to be
    // caught half-way, whatever the buffers on its way hold.
    std::chrono::milliseconds copyPause{0};
    // Sent in chunks, without Content-Length.
    bool chunked = false;

    static Reply redirect(std::string to, int status = 302) {
        Reply r;
        r.status = status;
        r.location = std::move(to);
        return r;
    }
};

// One request as the server received it.
struct ReceivedRequest {
    std::string method;
    std::string path;   // without the query
    std::string query;  // raw, as sent after "?" (still percent-encoded); empty without one
    std::multimap<std::string, std::string> headers;  // names as sent
    std::string body;                                 // raw
    std::string clientAddress;                        // the client's end of the connection
    int clientPort = 0;

    // Header lookup ignores the case of the name.
    bool hasHeader(std::string_view name) const;
    std::string header(std::string_view name) const;  // first value, or empty
};

using Handler = std::function<Reply(const ReceivedRequest&)>;

// An HTTPS server on 127.0.0.1 and an ephemeral port, serving on its own threads from construction to
// destruction. Every path answers 404 until a test scripts it. All methods are accepted and logged.
class HttpsTestServer {
public:
    enum class Certificate {
        Localhost,  // valid for 127.0.0.1 and localhost, signed by the test CA
        WrongName,  // signed by the test CA, but only for wrong.example
        None,       // no TLS at all: plain http, for checking that nothing ever reaches it
    };

    explicit HttpsTestServer(Certificate certificate = Certificate::Localhost);
    ~HttpsTestServer();
    HttpsTestServer(const HttpsTestServer&) = delete;
    HttpsTestServer& operator=(const HttpsTestServer&) = delete;

    // Scripts the answer for exactly this path (query ignored).
    void reply(const std::string& path, Reply reply);
    // Answers every path that starts with `prefix` through `handler`, unless a scripted reply matches
    // exactly. Handlers run on the server's threads, several at once.
    void handle(const std::string& prefix, Handler handler);

    // "https://127.0.0.1:<port>" + path ("http://" without a certificate)
    std::string url(std::string_view path = "") const;
    // "127.0.0.1:<port>", a value for TAVRINEL_STORE_HOST.
    std::string hostPort() const;
    int port() const { return port_; }

    // Everything received so far, in order of arrival.
    std::vector<ReceivedRequest> requests() const;
    // The requests received on one path.
    std::vector<ReceivedRequest> requestsTo(std::string_view path) const;
    void clearRequests();

private:
    class Impl;
    std::unique_ptr<Impl> impl_;
    bool plainHttp_ = false;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace testing_support
