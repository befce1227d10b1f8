/*
 * Serves the store over HTTPS on the local machine: form posts go to StoreService, while pictures,
 * payment pages and paid files are answered here. Creating a server checks the address and binds
 * the port first, because the service needs the final base URL; the routes are registered after
 * that. The accept loop then runs either on the caller's thread or on one that the destructor
 * stops and joins. Requests are handled on several pool threads at once, so the picture cache and
 * the request counts each have a lock, the byte count is atomic, and transfer slots limit the paid
 * files.
 */
#include "devstore/devstore_server.h"

#include "devstore/artwork.h"
#include "devstore/byte_range.h"
#include "devstore/form_fields.h"
#include "devstore/pages.h"
#include "devstore/store_service.h"
#include "devstore/transfer_slots.h"
#include "platform/unique_fd.h"

#include <fcntl.h>
#include <httplib.h>
#include <openssl/ssl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__SANITIZE_THREAD__)
// httplib is not built with ThreadSanitizer, which then takes its lazily built statics for races. Weak,
// because the test support library may bring the same suppression.
extern "C" __attribute__((weak)) const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif

namespace devstore {

namespace {

// A strong tag of the file as it is on disk: another size, time or inode is another file.
std::string entityTag(const struct stat& st) {
    // Three 64-bit numbers take at most 48 hex digits; with two hyphens, two quotes and the final
    // zero that is 53 characters, so the tag is never cut.
    char text[96];
    // The quotes belong to the tag as HTTP writes it. The time is in nanoseconds, so two writes
    // within one second still differ: a size of 255, a time of exactly 1 s and inode 16 give
    // "ff-3b9aca00-10".
    std::snprintf(text, sizeof text, "\"%llx-%llx-%llx\"", static_cast<unsigned long long>(st.st_size),
                  static_cast<unsigned long long>(st.st_mtim.tv_sec) * 1000000000ull +
                      static_cast<unsigned long long>(st.st_mtim.tv_nsec),
                  static_cast<unsigned long long>(st.st_ino));
    return text;
}

// Used twice: as httplib's payload limit and as the bound readForm keeps while it collects a body.
constexpr size_t kMaxFormBody = 64 * 1024;
// Threads for everything but the paid files, each of which holds one for as long as its client reads.
constexpr size_t kApiThreads = 16;
constexpr size_t kFileChunk = 64 * 1024;
constexpr const char* kHtmlType = "text/html; charset=utf-8";

constexpr int kLogoSize = 200;
constexpr int kIconSize = 128;
// Width and height keep the 16:9 shape of the slides: 720 / 16 * 9 is 405.
constexpr int kSlideWidth = 720;
constexpr int kSlideHeight = 405;

// Collects the body piece by piece and parses it at the end. An empty result means the body was
// over the limit; an empty body is still parsed as a form.
std::optional<FormFields> readForm(const httplib::ContentReader& reader) {
    std::string body;
    bool tooLong = false;
    reader([&](const char* data, size_t length) {
        // Checked before the piece is added, so the string never grows past the limit: with 65,000
        // bytes held, another 1,000 would make 66,000, above 65,536, and are refused.
        if (body.size() + length > kMaxFormBody) {
            tooLong = true;
            // Returning false tells httplib to stop reading, so the rest of an oversized body is
            // not collected.
            return false;
        }
        body.append(data, length);
        return true;
    });
    if (tooLong)
        return std::nullopt;
    return parseForm(body);
}

void send(httplib::Response& res, HttpReply reply) {
    res.status = reply.status;
    res.set_content(std::move(reply.body), reply.contentType.c_str());
}

// Turns the catalogue's colour texts into values. A text that is no colour leaves the default of
// ArtStyle in place, so a picture can be drawn either way.
ArtStyle styleOf(const CatalogueGame& game) {
    ArtStyle style;
    style.shape = game.art.shape;
    style.top = parseColour(game.art.top).value_or(style.top);
    style.bottom = parseColour(game.art.bottom).value_or(style.bottom);
    style.accent = parseColour(game.art.accent).value_or(style.accent);
    return style;
}

// The file's bytes from `start` on, read from disk a chunk at a time as the connection takes them.
struct FileStream {
    explicit FileStream(TransferSlots::Slot taken) : slot(std::move(taken)) {}

    // Held for as long as the stream lives and given back with it, whether the transfer ends,
    // breaks off or is refused after the slot was taken.
    TransferSlots::Slot slot;
    UniqueFd fd;
    // Where the reply begins within the file: 0 for the whole file, the first byte of the range
    // otherwise.
    uint64_t start = 0;
    std::vector<char> buffer = std::vector<char>(kFileChunk);
    uint64_t bytesPerSecond = 0;  // 0: unpaced
    // Together with `sent` this fixes when the next bytes are due; both count from the start of
    // the transfer and not from the last chunk.
    std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
    uint64_t sent = 0;

    // Waits until the next bytes are due at the pace asked for; a tenth of a second's worth at most per
    // chunk.
    size_t pacedChunk(size_t want) {
        if (bytesPerSecond == 0)
            return want;
        // The due time is worked out from the total sent, so a late chunk shortens the next wait
        // and delays do not add up. At 1,000,000 bytes per second with 250,000 sent, the next
        // chunk is due 250 ms after the start.
        std::this_thread::sleep_until(began + std::chrono::microseconds(sent * 1'000'000 / bytesPerSecond));
        // The lower bound of 1 is needed for rates under 10, where the division gives 0: a read of
        // no bytes would look like the end of the file and break the connection. At 100,000 bytes
        // per second a chunk is at most 10,000 bytes.
        return std::min<size_t>(want, std::max<uint64_t>(1, bytesPerSecond / 10));
    }
};

}  // namespace

class DevstoreServer::Impl {
public:
    // Nothing is opened to the network here. A certificate that cannot be loaded shows up later,
    // when bind asks the server whether it is valid.
    Impl(const DataFolder& folder, Catalogue catalogue, std::unique_ptr<StoreDb> db, ServerSettings settings)
        : folder_(folder),
          catalogue_(std::move(catalogue)),
          db_(std::move(db)),
          settings_(std::move(settings)),
          server_(folder.certificates.serverCert.c_str(), folder.certificates.serverKey.c_str()) {}

    // Does all that can fail, in order: certificate, secret, port. The service and the routes come
    // last, because they need the port. On failure `error` is set and the server must not be run.
    bool bind(std::string& error) {
        if (!server_.is_valid()) {
            error = "cannot load the server certificate " + folder_.certificates.serverCert.string();
            return false;
        }
        // Loaded before the port is taken, so a failure here leaves no bound socket behind;
        // loadOrMakeSecret fills in `error` itself.
        const std::string secret = loadOrMakeSecret(folder_.secretFile, error);
        if (secret.empty())
            return false;
        // Port 0 lets the system choose, and the chosen port is returned. With a fixed port
        // httplib reports just success or failure, so both ways are brought to one form: a
        // positive port, or -1.
        if (settings_.port == 0) {
            port_ = server_.bind_to_any_port(settings_.address);
        } else {
            port_ = server_.bind_to_port(settings_.address, settings_.port) ? settings_.port : -1;
        }
        if (port_ <= 0) {
            error = "cannot listen on " + settings_.address + ":" + std::to_string(settings_.port);
            return false;
        }
        // The catalogue is moved away here; from now on it is read through the service, and
        // catalogue_ must not be used again.
        service_ = std::make_unique<StoreService>(std::move(catalogue_), *db_, baseUrl(), secret);
        if (settings_.log)
            service_->setEventLog(settings_.log);
        service_->setFileTokenLifetime(settings_.fileTokenSeconds);
        // The handlers use service_ without checking it, so it has to exist before a request can
        // arrive; listening starts only after bind has returned.
        routes();
        return true;
    }

    int port() const { return port_; }
    std::string hostPort() const { return settings_.address + ":" + std::to_string(port_); }
    std::string baseUrl() const { return "https://" + hostPort(); }
    StoreDb& db() { return *db_; }
    // Must not be called before bind has succeeded, since there is no service until then.
    StoreService& service() { return *service_; }
    std::uint64_t fileBytesSent() const { return fileBytesSent_.load(); }
    // Returns a copy made under the lock, so the caller can go through it while requests go on
    // being counted.
    DevstoreServer::ClientRequests clientRequests() const {
        std::lock_guard lock(clientsLock_);
        return clients_;
    }
    httplib::Server& server() { return server_; }
    const httplib::Server& server() const { return server_; }

private:
    using Endpoint = HttpReply (StoreService::*)(const FormFields&);

    // Registers a service method that takes a form and gives a reply. Parsing, the size refusal
    // and the sending are the same for each such endpoint and are kept here.
    void post(const std::string& pattern, Endpoint endpoint) {
        server_.Post(pattern, [this, endpoint](const httplib::Request&, httplib::Response& res,
                                               const httplib::ContentReader& reader) {
            const auto form = readForm(reader);
            if (!form) {
                res.status = 400;
                res.set_content(R"({"code":400,"message":"请求参数错误！"})", kJsonType);
                return;
            }
            // The plain pointer is taken first because unique_ptr has no ->* operator.
            send(res, (service_.get()->*endpoint)(*form));
        });
    }

    void routes() {
        // Room for every file transfer allowed besides the API's threads: slow downloads cannot starve it.
        server_.new_task_queue = [] { return new httplib::ThreadPool(kFileTransfers + kApiThreads); };
        server_.set_keep_alive_timeout(2);
        // The client opens a connection per request, and a connection kept open costs it dearly: the reply
        // goes out as two writes and, without TCP_NODELAY (which this server library cannot set on the
        // sockets it accepts), the second waits for the client's delayed acknowledgement, about 40 ms. A
        // connection that closes after its reply sends everything at once. For the same reason no TLS 1.3
        // session ticket is sent: it would go out as a write of its own before the first reply.
        server_.set_keep_alive_max_count(1);
        if (SSL_CTX* ctx = server_.ssl_context()) {
            SSL_CTX_set_num_tickets(ctx, 0);
        }
        server_.set_payload_max_length(kMaxFormBody);
        // httplib would cut every reply to a Range header by itself, without checking the range against
        // the content; the files route answers ranges itself and nothing else honours them.
        server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            // Clears just the ranges httplib has parsed. The Range header stays among the headers,
            // where paidFile reads it. The cast is needed because the handler is given a const
            // request.
            const_cast<httplib::Request&>(req).ranges.clear();
            {
                std::lock_guard lock(clientsLock_);
                // Counted before routing, so a path that no route answers is counted too; a new
                // address or path starts at zero.
                ++clients_[req.remote_addr][req.path];
            }
            // Unhandled lets the routing go on; any other answer would end the request here.
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // Set only when there is a log, because calling an empty std::function throws.
        if (settings_.log) {
            server_.set_logger(
                [log = settings_.log](const httplib::Request& req, const httplib::Response& res) {
                    log(req.method + " " + req.path + " " + std::to_string(res.status));
                });
        }
        // An exception from a handler becomes a JSON reply that the client can read, and no detail
        // of the exception is sent.
        server_.set_exception_handler(
            [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
                res.status = 500;
                res.set_content(R"({"code":500,"message":"服务器繁忙，请稍后再试！"})", kJsonType);
            });
        server_.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
            // httplib applies ranges to error replies too; a Range it refused may have left some behind.
            const_cast<httplib::Request&>(req).ranges.clear();
            // Fills in just those errors that have no content yet: a 404 from the files route
            // becomes {"code":404,"message":""}, while its 403 keeps the text it was given.
            if (res.body.empty() && !res.content_length_) {
                res.set_content("{\"code\":" + std::to_string(res.status) + ",\"message\":\"\"}", kJsonType);
            }
        });

        // The patterns are regular expressions matched against the whole path, so this one does
        // not catch /game/v2/game, and the dot in report\.php has to be escaped.
        post(R"(/game/v2)", &StoreService::catalogue);
        post(R"(/game/v2/game)", &StoreService::gameDetails);
        post(R"(/game/v2/create)", &StoreService::create);
        post(R"(/game/v2/createvip)", &StoreService::createMembership);
        post(R"(/game/v2/orders)", &StoreService::orders);
        post(R"(/game/v2/download)", &StoreService::orderFiles);
        post(R"(/game/v2/startdl)", &StoreService::startDownload);
        post(R"(/newgames/report\.php)", &StoreService::report);
        post(R"(/qrcode)", &StoreService::qrImage);
        // Registered by hand because the order number comes from the path, and an Endpoint takes
        // only a form.
        server_.Post(R"(/game/v2/status/([0-9A-Za-z]{1,64}))",
                     [this](const httplib::Request& req, httplib::Response& res,
                            const httplib::ContentReader& reader) {
                         const auto form = readForm(reader);
                         // A form over the limit counts as an empty one here and is not refused as
                         // in post(); the number in the path is still passed on.
                         send(res, service_->payStatus(req.matches[1], form.value_or(FormFields{})));
                     });

        // Nine digits at most keep the id inside a 32-bit integer. Whether the game and the slide
        // exist is settled in picture().
        server_.Get(R"(/images/(\d{1,9})/(logo|icon|slide-\d{1,2})\.png)",
                    [this](const httplib::Request& req, httplib::Response& res) { picture(req, res); });

        // Opening the page is what counts as scanning the code. The mark is set before the order
        // is read again, so the page shows the new state.
        server_.Get(R"(/pay/([0-9A-Za-z]{1,64}))",
                    [this](const httplib::Request& req, httplib::Response& res) {
                        const std::string number = req.matches[1];
                        service_->db().markScanned(number);
                        paymentReply(number, "已扫码：请确认支付。", res);
                    });
        server_.Post(R"(/pay/([0-9A-Za-z]{1,64})/confirm)", [this](const httplib::Request& req,
                                                                   httplib::Response& res,
                                                                   const httplib::ContentReader& reader) {
            // The form itself is not used; it is read so that the body is taken off the connection
            // before the reply.
            readForm(reader);
            const std::string number = req.matches[1];
            const PayOutcome outcome = service_->db().markPaid(number);
            // Every outcome but Failed gets the success note. For a number that is not in the
            // database the note does not matter, since paymentReply answers 404 without it.
            paymentReply(number, outcome == PayOutcome::Failed ? "支付失败，请重试。" : "支付成功！", res);
        });

        server_.Get(R"(/getfiles)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(plainPage("Tavrinel2 文件下载", "请通过 Tavrinel2 客户端下载已购买的游戏。"),
                            kHtmlType);
        });
        server_.Get(R"(/service)", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(plainPage("Tavrinel2 客服",
                                      "这是开发用商店。订单可在命令行用 devstore pay 订单号 完成支付。"),
                            kHtmlType);
        });
        // The pattern admits no slash, so a request names one entry of the files folder and cannot
        // reach below it; paidFile also requires the name to be in the catalogue.
        server_.Get(R"(/files/([A-Za-z0-9._-]{1,128}))",
                    [this](const httplib::Request& req, httplib::Response& res) { paidFile(req, res); });
    }

    // Looks the order up anew, so callers must change its state first and call this afterwards.
    void paymentReply(const std::string& number, const char* note, httplib::Response& res) {
        const auto order = service_->db().findOrder(number);
        if (!order) {
            res.status = 404;
            res.set_content(plainPage("模拟支付", "订单不存在！"), kHtmlType);
            return;
        }
        res.set_content(paymentPage(*order, note), kHtmlType);
    }

    // Answers from the cache or draws the picture on first demand. Game and slide number are
    // checked before the cache is touched, so it holds nothing for pictures that do not exist.
    void picture(const httplib::Request& req, httplib::Response& res) {
        const auto gameId = parseInt(req.matches[1].str());
        const std::string name = req.matches[2];
        const CatalogueGame* game = gameId ? service_->catalogueData().game(*gameId) : nullptr;
        int slide = 0;
        if (name.starts_with("slide-")) {
            // Cuts off "slide-", so "slide-2" gives 2. A number that cannot be read becomes 0,
            // which the check below turns into a 404.
            slide = parseInt(name.substr(6)).value_or(0);
        }
        if (!game || (name.starts_with("slide-") && (slide < 1 || slide > game->slides))) {
            res.status = 404;
            return;
        }
        const std::string key = std::to_string(game->id) + "/" + name;
        std::string png;
        {
            // The lock covers the lookup and not the drawing, so a slow picture does not hold up
            // requests for others.
            std::lock_guard lock(picturesLock_);
            if (auto it = pictures_.find(key); it != pictures_.end())
                png = it->second;
        }
        if (png.empty()) {
            const ArtStyle style = styleOf(*game);
            if (name == "logo") {
                png = encodePng(drawTile(style, kLogoSize));
            } else if (name == "icon") {
                png = encodePng(drawTile(style, kIconSize));
            } else {
                // Addresses count slides from 1 and drawSlide is given an index from 0, so
                // slide-1.png is index 0. With the game's id as the seed, a slide looks the same
                // after a restart.
                png = encodePng(
                    drawSlide(style, slide - 1, static_cast<uint32_t>(game->id), kSlideWidth, kSlideHeight));
            }
            std::lock_guard lock(picturesLock_);
            // Two requests may have drawn the same picture at once; emplace keeps the first, and
            // both replies are still right because the drawing is deterministic.
            pictures_.emplace(key, png);
        }
        res.set_header("Cache-Control", "max-age=86400");
        res.set_content(std::move(png), "image/png");
    }

    // Checks from cheap to costly: the name, then the signed address, then a free slot, and only
    // then the file on disk. The reply is set up here, but its bytes are read later, when httplib
    // calls the provider.
    void paidFile(const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.matches[1];
        const PaidFile* file = service_->catalogueData().paidFile(name);
        if (!file) {
            res.status = 404;
            return;
        }
        if (!service_->isValidFileToken(name, req.get_param_value("t"), req.get_param_value("e"))) {
            res.status = 403;
            res.set_content("this address was not handed out by the store\n", "text/plain");
            return;
        }
        // Taken only after the checks above, so a refused address uses no slot. When none is free
        // the request is turned away at once with 503, because waiting would hold a thread that
        // the API needs.
        auto slot = fileSlots_.take();
        if (!slot) {
            res.status = 503;
            res.set_header("Retry-After", "1");
            res.set_content("every file connection is taken; try again shortly\n", "text/plain");
            return;
        }
        // Shared, because the provider outlives this call and httplib stores it as a copyable
        // function, while the descriptor inside can only be moved. Returning early below drops the
        // stream, and with it the slot.
        auto stream = std::make_shared<FileStream>(std::move(*slot));
        stream->bytesPerSecond = settings_.filesBytesPerSecond;
        // O_NOFOLLOW makes the open fail when the name is a symbolic link, which ends in a 404
        // like a missing file.
        stream->fd.reset(::open((folder_.filesDir / name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
        struct stat st {};
        // Asks the open descriptor and not the path, so size and tag belong to the file that is
        // sent even if the name is replaced meanwhile.
        if (!stream->fd || ::fstat(stream->fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
            res.status = 404;
            return;
        }
        const auto size = static_cast<uint64_t>(st.st_size);
        res.set_header("Accept-Ranges", "bytes");
        // As a real file host's: a download that goes on under a fresh address knows it is the same file.
        const std::string etag = entityTag(st);
        res.set_header("ETag", etag);
        uint64_t length = size;
        // With If-Range, the range counts only if the tag is the current one; otherwise the whole
        // file goes out with 200, so a client does not join parts of two different files. The date
        // form of the header never equals the tag and also gives the whole file.
        const bool sameFile = !req.has_header("If-Range") || req.get_header_value("If-Range") == etag;
        if (req.has_header("Range") && sameFile) {
            // For a file of 1,000 bytes, "bytes=200-" gives 200 to 999, a length of 800 and the
            // header "bytes 200-999/1000". The kind Whole falls through and leaves status and
            // length alone.
            const ByteRange range = parseByteRange(req.get_header_value("Range"), size);
            if (range.kind == ByteRange::Kind::Unsatisfiable) {
                res.status = 416;
                res.set_header("Content-Range", "bytes */" + std::to_string(size));
                res.set_content("range not satisfiable\n", "text/plain");
                return;
            }
            if (range.kind == ByteRange::Kind::Part) {
                res.status = 206;
                res.set_header("Content-Range", "bytes " + std::to_string(range.first) + "-" +
                                                    std::to_string(range.last) + "/" + std::to_string(size));
                stream->start = range.first;
                length = range.length();
            }
        }
        // An empty file has no byte for a provider to deliver, so it gets an ordinary empty reply.
        if (length == 0) {
            res.set_content("", "application/octet-stream");
            return;
        }
        // Called again and again until `length` bytes are out. The lambda owns a share of the
        // stream and points to the server's byte count, which must therefore outlive the
        // transfers.
        res.set_content_provider(
            static_cast<size_t>(length), "application/octet-stream",
            [stream, total = &fileBytesSent_](size_t offset, size_t remaining, httplib::DataSink& sink) {
                // Never more than the buffer holds or the reply still needs; pacing can lower it
                // further, and can put this thread to sleep.
                const size_t want = stream->pacedChunk(std::min(remaining, stream->buffer.size()));
                ssize_t got;
                do {
                    // `offset` counts from the start of the reply, so the start of the range is
                    // added: with a range from 200 and 64 already sent, the read begins at 264. A
                    // short read is fine, because the next call goes on from the new offset.
                    got = ::pread(stream->fd.get(), stream->buffer.data(), want,
                                  static_cast<off_t>(stream->start + offset));
                } while (got < 0 && errno == EINTR);
                // A file that shrank under us ends the connection rather than padding the reply.
                if (got <= 0)
                    return false;
                // Counted before the write, so the totals include a chunk that the connection then
                // fails to take.
                stream->sent += static_cast<uint64_t>(got);
                *total += static_cast<uint64_t>(got);
                return sink.write(stream->buffer.data(), static_cast<size_t>(got));
            });
    }

    DataFolder folder_;
    Catalogue catalogue_;  // moved into the service once the address is known
    // Declared before service_, which is given a reference to it and is destroyed first.
    std::unique_ptr<StoreDb> db_;
    ServerSettings settings_;
    TransferSlots fileSlots_{kFileTransfers};  // outlives the server's threads, whose transfers hold slots
    std::atomic<std::uint64_t> fileBytesSent_{0};  // outlives them too: they count into it
    httplib::SSLServer server_;
    std::unique_ptr<StoreService> service_;
    // Stays at -1 until bind has succeeded.
    int port_ = -1;
    std::mutex picturesLock_;
    // Encoded PNGs under keys such as "11/logo". Entries are never removed, so they stay in memory
    // as long as the server does.
    std::map<std::string, std::string> pictures_;
    // Mutable, because clientRequests is const and still has to lock.
    mutable std::mutex clientsLock_;
    DevstoreServer::ClientRequests clients_;
};

// Gives back a server that is bound but not yet serving, or null with `error` set. The catalogue
// and the database are used up in either case once the address has been accepted.
std::unique_ptr<DevstoreServer> DevstoreServer::create(const DataFolder& folder, Catalogue catalogue,
                                                       std::unique_ptr<StoreDb> db,
                                                       const ServerSettings& settings, std::string& error) {
    // The certificate names just these two, so a client that checks it would refuse any other
    // address. The comparison is exact.
    if (settings.address != "127.0.0.1" && settings.address != "localhost") {
        error = "the address must be 127.0.0.1 or localhost, the names in the store's certificate";
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(folder, std::move(catalogue), std::move(db), settings);
    if (!impl->bind(error))
        return nullptr;
    return std::unique_ptr<DevstoreServer>(new DevstoreServer(std::move(impl)));
}

DevstoreServer::DevstoreServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

// Ends only a loop begun by start(). The stop has to come before the join, which would otherwise
// wait for an accept loop that does not end.
DevstoreServer::~DevstoreServer() {
    if (thread_.joinable()) {
        stop();
        thread_.join();
    }
}

int DevstoreServer::port() const {
    return impl_->port();
}

std::string DevstoreServer::baseUrl() const {
    return impl_->baseUrl();
}

std::string DevstoreServer::hostPort() const {
    return impl_->hostPort();
}

// Blocks the calling thread until stop() is called from another one.
void DevstoreServer::run() {
    impl_->server().listen_after_bind();
}

// Returns once the accept loop is running, so that a caller can connect, or stop the server,
// straight away.
void DevstoreServer::start() {
    thread_ = std::thread([this] { run(); });
    // stop() only takes effect once the accept loop runs.
    while (!impl_->server().is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Only tells the loop to end and does not wait for the thread from start(); the destructor does
// that.
void DevstoreServer::stop() {
    impl_->server().stop();
}

bool DevstoreServer::isRunning() const {
    return impl_->server().is_running();
}

StoreDb& DevstoreServer::db() {
    return impl_->db();
}

StoreService& DevstoreServer::service() {
    return impl_->service();
}

std::uint64_t DevstoreServer::fileBytesSent() const {
    return impl_->fileBytesSent();
}

DevstoreServer::ClientRequests DevstoreServer::clientRequests() const {
    return impl_->clientRequests();
}

}  // namespace devstore
