#pragma once

#include "devstore/catalogue.h"
#include "devstore/store_db.h"
#include "service/order_files.h"
#include "service/transport.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace devstore {

inline constexpr const char* kJsonType = "application/json; charset=utf-8";

struct HttpReply {
    int status = 200;
    std::string contentType = kJsonType;
    std::string body;
};

// The store's endpoints, apart from HTTP: each takes the request's form fields and gives the reply.
// A refusal is an envelope with a positive code and a message for the user, sent with HTTP 200 so
// that the client reads it.
class StoreService {
public:
    // `baseUrl` is "https://host:port", the address of this service for every address it hands out.
    StoreService(Catalogue catalogue, StoreDb& db, std::string baseUrl, std::string fileSecret);

    HttpReply catalogue(const FormFields& body);
    HttpReply gameDetails(const FormFields& body);
    HttpReply create(const FormFields& body);
    HttpReply createMembership(const FormFields& body);
    HttpReply orders(const FormFields& body);
    HttpReply report(const FormFields& body);
    HttpReply qrImage(const FormFields& body);
    HttpReply payStatus(const std::string& order, const FormFields& body);
    HttpReply startDownload(const FormFields& body);
    HttpReply orderFiles(const FormFields& body);

    const std::string& baseUrl() const { return baseUrl_; }
    std::string paymentUrl(const std::string& order) const { return baseUrl_ + "/pay/" + order; }
    std::string qrUrl() const { return baseUrl_ + "/qrcode"; }
    std::string imageUrl(int32_t gameId, const std::string& picture) const;
    // The download address of a paid file, signed so that only addresses the store handed out work; with
    // a lifetime, the address carries its end ("e", seconds since the epoch) and works until then.
    std::string fileUrl(const std::string& file) const;
    // `expires` is the address's "e", empty for an address without an end.
    bool isValidFileToken(const std::string& file, const std::string& token,
                          const std::string& expires = {}) const;
    // Addresses handed out from now on work this many seconds (0: for ever), by `now`'s seconds.
    void setFileTokenLifetime(std::int64_t seconds, std::function<std::int64_t()> now = {});

    // Hears of every new order with its payment address.
    void setEventLog(std::function<void(const std::string&)> log) { log_ = std::move(log); }

    const Catalogue& catalogueData() const { return catalogue_; }
    StoreDb& db() { return db_; }

private:
    HttpReply createOrder(const std::string& hwid, const std::string& channel, int32_t gameId,
                          int32_t versionId, const std::string& pluginIds, const std::string& payby);
    HttpReply createMembershipOrder(const std::string& hwid, const std::string& channel,
                                    const std::string& payby);
    HttpReply placeOrder(const StoredOrder& order);
    HttpReply memberFiles(int32_t gameId, int32_t versionId);
    std::optional<int> payMethod(const std::string& payby) const;
    std::string fileToken(const std::string& file, std::int64_t expires) const;
    // The file as the order-files replies list it, with the address and the hash of the store's bytes.
    OrderFile listedFile(const std::string& name, const std::string& file) const;
    std::int64_t now() const;

    Catalogue catalogue_;
    StoreDb& db_;
    std::string baseUrl_;
    std::string fileSecret_;
    std::int64_t fileTokenSeconds_ = 0;
    std::function<std::int64_t()> now_;
    std::function<void(const std::string&)> log_;
    // Worked out once per file: reading it through for every reply would cost a large file's time.
    mutable std::mutex hashesLock_;
    mutable std::map<std::string, std::string> hashes_;
};

// Whether `hwid` has the form of a user identifier: 32 lower-case hexadecimal digits.
bool isHwid(const std::string& hwid);

}  // namespace devstore
