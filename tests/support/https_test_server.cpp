#include "support/https_test_server.h"

#include <httplib.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

#ifndef TAVRINEL_TEST_CERTS_DIR
#error "TAVRINEL_TEST_CERTS_DIR must be defined by the build"
#endif

#if defined(__SANITIZE_THREAD__)
// httplib is not built with ThreadSanitizer, which then takes its lazily built statics for races.
extern "C" const char* __tsan_default_suppressions() {
    // ThreadSanitizer's runtime finds this hook by its unmangled name, hence the C linkage.
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace testing_support {

std::filesystem::path certsDir() {
    return TAVRINEL_TEST_CERTS_DIR;
}

std::string testCaFile() {
    return (certsDir() / "ca.pem").string();
}

bool ReceivedRequest::hasHeader(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        // The sizes must agree first: strncasecmp looks at name.size() characters only, so
        // "Content" would otherwise match "Content-Type".
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return true;
        }
    }
    return false;
}

std::string ReceivedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) {
            return value;
        }
    }
    // A missing header and one sent with an empty value look the same here; hasHeader tells them
    // apart.
    return {};
}

namespace {

// Server threads: enough for every test that keeps many requests in flight at once.
constexpr size_t kServerThreads = 32;

// httplib files the connection's addresses among the headers; they were never sent.
bool isAddedByHttplib(const std::string& name) {
    for (const char* added : {"REMOTE_ADDR", "REMOTE_PORT", "LOCAL_ADDR", "LOCAL_PORT"}) {
        if (name == added) {
            return true;
        }
    }
    return false;
}

ReceivedRequest toReceived(const httplib::Request& req, std::string body) {
    ReceivedRequest received;
    received.method = req.method;
    const size_t question = req.target.find('?');
    received.path = req.target.substr(0, question);
    if (question != std::string::npos) {
        received.query = req.target.substr(question + 1);
    }
    for (const auto& [name, value] : req.headers) {
        if (!isAddedByHttplib(name)) {
            received.headers.emplace(name, value);
        }
    }
    received.body = std::move(body);
    received.clientAddress = req.remote_addr;
    received.clientPort = req.remote_port;
    return received;
}

void writeReply(const Reply& reply, httplib::Response& res) {
    // Left to httplib for 200, which then answers a request for a byte range with 206 and that range,
    // as a web server does, rather than with 200 and the range's bytes alone.
    res.status = reply.status == 200 ? -1 : reply.status;
    for (const auto& [name, value] : reply.headers) {
        res.set_header(name, value);
    }
    if (!reply.location.empty()) {
        res.set_header("Location", reply.location);
    }
    if (reply.repeat > 1 || reply.chunked) {
        auto body = std::make_shared<const std::string>(reply.body);
        const size_t total = body->size() * reply.repeat;
        // One copy of the body at a time, or what is left of it.
        auto write = [body, total, pause = reply.copyPause](size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
                return true;
            }
            const size_t at = offset % body->size();
            if (at == 0 && offset > 0 && pause.count() > 0) {
                std::this_thread::sleep_for(pause);
            }
            return sink.write(body->data() + at, std::min(body->size() - at, total - offset));
        };
        if (reply.chunked) {
            res.set_chunked_content_provider(reply.contentType,
                                             [write, total](size_t offset, httplib::DataSink& sink) {
                                                 if (offset >= total) {
                                                     sink.done();
                                                     return true;
                                                 }
                                                 return write(offset, sink);
                                             });
        } else {
            res.set_content_provider(
                total, reply.contentType,
                [write](size_t offset, size_t, httplib::DataSink& sink) { return write(offset, sink); });
        }
        return;
    }
    if (!reply.cutShort) {
        res.set_content(reply.body, reply.contentType);
        return;
    }
    const size_t half = reply.body.size() / 2;
    res.set_content_provider(reply.body.size(), reply.contentType,
                             [body = reply.body, half](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset < half) {
                                     return sink.write(body.data() + offset, half - offset);
                                 }
                                 return false;  // httplib drops the connection
                             });
}

}  // namespace

// Keeps httplib out of the header. The route handlers capture this, so the object must stay at one
// address, which the owner's unique_ptr ensures.
class HttpsTestServer::Impl {
public:
    explicit Impl(Certificate certificate) : server_(makeServer(certificate)) {
        httplib::Server& server = *server_;
        // An SSLServer reports a certificate or key it could not load only through is_valid(), not
        // by throwing.
        if (!server.is_valid()) {
            throw std::runtime_error("HttpsTestServer: cannot load the certificate in " +
                                     certsDir().string());
        }
        // httplib takes ownership of the queue it gets from this factory, so the plain new is not
        // a leak. A connection occupies one pool thread until it closes, which makes the thread
        // count the limit on connections served at once.
        server.new_task_queue = [] { return new httplib::ThreadPool(kServerThreads); };
        // Bounds how long a connection left open keeps the destructor waiting.
        server.set_keep_alive_timeout(1);
        server.set_payload_max_length(size_t{64} << 20);
        const httplib::Server::Handler serve = [this](const httplib::Request& req, httplib::Response& res) {
            this->serve(req, {}, res);
        };
        // Bodies are read here rather than by httplib, which refuses form bodies above 8 KiB.
        const httplib::Server::HandlerWithContentReader serveWithBody =
            [this](const httplib::Request& req, httplib::Response& res,
                   const httplib::ContentReader& reader) {
                std::string body;
                // The body arrives in pieces; returning true asks for the next one.
                reader([&body](const char* data, size_t length) {
                    body.append(data, length);
                    return true;
                });
                this->serve(req, std::move(body), res);
            };
        // The pattern matches every path, so routing is left to serve(). httplib also sends HEAD
        // requests to the Get handlers.
        server.Get(".*", serve);
        server.Options(".*", serve);
        server.Post(".*", serveWithBody);
        server.Put(".*", serveWithBody);
        server.Patch(".*", serveWithBody);
        server.Delete(".*", serveWithBody);
    }

    httplib::Server& server() { return *server_; }

    void reply(const std::string& path, Reply reply) {
        std::lock_guard lock(mutex_);
        // A second script for the same path replaces the first and applies from the next request
        // on.
        replies_[path] = std::move(reply);
    }

    void handle(const std::string& prefix, Handler handler) {
        std::lock_guard lock(mutex_);
        // Kept in order of registration, because serve() takes the first prefix that fits, not the
        // longest. With "/a" registered before "/a/b", a request for "/a/b/c" goes to "/a".
        handlers_.emplace_back(prefix, std::move(handler));
    }

    std::vector<ReceivedRequest> requests() const {
        std::lock_guard lock(mutex_);
        // Returns a copy made under the lock, so a test can walk through it while requests still
        // arrive.
        return log_;
    }

    void clearRequests() {
        std::lock_guard lock(mutex_);
        // Forgets the log only; scripted replies and handlers stay in force.
        log_.clear();
    }

private:
    static std::unique_ptr<httplib::Server> makeServer(Certificate certificate) {
        if (certificate == Certificate::None) {
            return std::make_unique<httplib::Server>();
        }
        const std::string name = certificate == Certificate::WrongName ? "wrong-name" : "server";
        return std::make_unique<httplib::SSLServer>((certsDir() / (name + ".pem")).c_str(),
                                                    (certsDir() / (name + ".key")).c_str());
    }

    void serve(const httplib::Request& req, std::string body, httplib::Response& res) {
        const ReceivedRequest received = toReceived(req, std::move(body));
        Handler handler;
        std::optional<Reply> scripted;
        {
            std::lock_guard lock(mutex_);
            // Logged before the answer is chosen or delayed, so a test can see a request that is
            // still waiting for its reply.
            log_.push_back(received);
            if (auto it = replies_.find(received.path); it != replies_.end()) {
                // Reply and handler are copied out, so a test may script the path anew while this
                // request is being answered.
                scripted = it->second;
            } else {
                for (const auto& [prefix, candidate] : handlers_) {
                    if (received.path.starts_with(prefix)) {
                        handler = candidate;
                        break;
                    }
                }
            }
        }
        Reply reply;
        if (scripted) {
            reply = std::move(*scripted);
        } else if (handler) {
            // Outside the lock: a handler may wait for other requests to arrive.
            reply = handler(received);
        } else {
            reply.status = 404;
            reply.contentType = "text/plain";
            reply.body = "no reply scripted for " + received.path;
        }
        if (reply.delayMs > 0) {
            // Cut short when the server stops, so that a long stall does not hold the test's end.
            std::unique_lock lock(mutex_);
            // Waiting releases the mutex, so other requests go on meanwhile. The predicate covers
            // spurious wakeups and also a stop that came before the wait began, in which case it
            // returns at once. The reply is still written after an early wake.
            stopped_.wait_for(lock, std::chrono::milliseconds(reply.delayMs), [&] { return stopping_; });
        }
        writeReply(reply, res);
    }

public:
    void wakeDelays() {
        {
            std::lock_guard lock(mutex_);
            // Set under the mutex, so that a thread between checking the flag and falling asleep
            // cannot miss the notification. It is not reset: later delays end immediately.
            stopping_ = true;
        }
        stopped_.notify_all();
    }

private:
    std::unique_ptr<httplib::Server> server_;
    // Guards the members below it; server_ is set up in the constructor and used without it.
    mutable std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Reply> replies_;
    std::vector<std::pair<std::string, Handler>> handlers_;
    std::vector<ReceivedRequest> log_;
};

HttpsTestServer::HttpsTestServer(Certificate certificate)
    : impl_(std::make_unique<Impl>(certificate)), plainHttp_(certificate == Certificate::None) {
    // Binding here rather than on the thread means the port is known, and a failure can be thrown,
    // before the thread exists.
    port_ = impl_->server().bind_to_any_port("127.0.0.1");
    if (port_ <= 0) {
        throw std::runtime_error("HttpsTestServer: cannot bind to 127.0.0.1");
    }
    thread_ = std::thread([this] { impl_->server().listen_after_bind(); });
    // stop() only takes effect once the accept loop runs, so the destructor must not come earlier.
    while (!impl_->server().is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

HttpsTestServer::~HttpsTestServer() {
    // The order matters: the accept loop returns only after its pool threads have finished, so a
    // reply still in its delay would hold up join() for the whole of it. impl_ is destroyed after
    // the join, when no thread uses it any more.
    impl_->wakeDelays();
    impl_->server().stop();
    thread_.join();
}

void HttpsTestServer::reply(const std::string& path, Reply reply) {
    impl_->reply(path, std::move(reply));
}

void HttpsTestServer::handle(const std::string& prefix, Handler handler) {
    impl_->handle(prefix, std::move(handler));
}

std::string HttpsTestServer::url(std::string_view path) const {
    std::string result = (plainHttp_ ? "http://" : "https://") + hostPort();
    // Appended as given, so a path needs its leading slash.
    result += path;
    return result;
}

std::string HttpsTestServer::hostPort() const {
    return "127.0.0.1:" + std::to_string(port_);
}

std::vector<ReceivedRequest> HttpsTestServer::requests() const {
    return impl_->requests();
}

std::vector<ReceivedRequest> HttpsTestServer::requestsTo(std::string_view path) const {
    std::vector<ReceivedRequest> matching;
    // Iterates over a copy of the log, so moving the matches out leaves the log itself intact.
    for (auto& request : impl_->requests()) {
        if (request.path == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

void HttpsTestServer::clearRequests() {
    impl_->clearRequests();
}

}  // namespace testing_support
