#pragma once

#include "devstore/catalogue.h"
#include "devstore/data_folder.h"
#include "devstore/store_db.h"
#include "devstore/store_service.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace devstore {

inline constexpr int kDefaultPort = 47443;
// Paid files sent at once; one more is answered 503 with a Retry-After.
inline constexpr std::size_t kFileTransfers = 64;

struct ServerSettings {
    std::string address = "127.0.0.1";            // 127.0.0.1 or localhost: what the certificate names
    int port = kDefaultPort;                      // 0 for any free port
    std::function<void(const std::string&)> log;  // one line per request; none when empty
    // Paid files are sent at most this fast, per download (0: as fast as the line goes); lets the
    // download list be watched at work.
    std::uint64_t filesBytesPerSecond = 0;
    // How long a paid file's address works once handed out, in seconds; 0: for ever.
    std::int64_t fileTokenSeconds = 0;
};

// The store on HTTPS: the store API, the pictures, the QR code and the payment simulator, and the
// paid-files host with "/getfiles" and the files themselves.
class DevstoreServer {
public:
    // Binds the address; nothing (and `error`) when the certificate cannot be loaded or the port is taken.
    static std::unique_ptr<DevstoreServer> create(const DataFolder& folder, Catalogue catalogue,
                                                  std::unique_ptr<StoreDb> db, const ServerSettings& settings,
                                                  std::string& error);
    ~DevstoreServer();
    DevstoreServer(const DevstoreServer&) = delete;
    DevstoreServer& operator=(const DevstoreServer&) = delete;

    int port() const;
    // "https://address:port"
    std::string baseUrl() const;
    // "address:port": the value for TAVRINEL_STORE_HOST and TAVRINEL_FILES_HOST.
    std::string hostPort() const;

    // Serves until stop(); blocks.
    void run();
    // Serves on a thread of its own until the object is destroyed.
    void start();
    // Safe from any thread, a signal-waiting one included; takes effect only while the server runs.
    void stop();
    bool isRunning() const;

    StoreDb& db();
    StoreService& service();
    // The bytes of paid files handed to the connections so far, all of them together (counted before
    // they are written, so a client that has them finds them counted): how much a download fetched.
    std::uint64_t fileBytesSent() const;
    // How many requests each client address sent to each path (without its query) so far: who reached
    // the store, and how, when there is a proxy in between.
    using ClientRequests = std::map<std::string, std::map<std::string, std::uint64_t>>;
    ClientRequests clientRequests() const;

private:
    class Impl;
    explicit DevstoreServer(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    std::thread thread_;
};

}  // namespace devstore
