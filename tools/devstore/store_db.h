#pragma once

#include "devstore/sqlite_statement.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace devstore {

struct OrderedItem {
    int32_t id = 0;
    std::string name;
};

// An order as the store keeps it. The names are those of the moment of the order, so the order reads
// the same after the catalogue changes.
struct StoredOrder {
    std::string order;  // the order number
    std::string hwid;
    std::string channel;
    OrderedItem game;     // id 999 for the membership
    OrderedItem version;  // id 0 for the membership
    std::vector<OrderedItem> plugins;
    int payby = 0;
    double price = 0;
    int status = 0;  // 0 created, 1 scanned, 2 paid
    std::string createdAt;
    std::string paidAt;
};

enum class PayOutcome { UnknownOrder, Paid, AlreadyPaid, Failed };

// The store's changing data: orders, members, download notices and reports. Safe to use from several
// threads; several processes may open the same file (the pay command beside a running server).
class StoreDb {
public:
    static std::unique_ptr<StoreDb> open(const std::filesystem::path& file, std::string& error);

    // Stores a new order (status 0) and returns its number; nothing when the database fails.
    std::optional<std::string> createOrder(const StoredOrder& order);
    std::optional<StoredOrder> findOrder(const std::string& order);
    // Newest first.
    std::vector<StoredOrder> ordersOf(const std::string& hwid);

    // Created becomes scanned; true when the order exists, whatever its status was.
    bool markScanned(const std::string& order);
    // Marks the order paid; a paid membership order makes its hwid a member.
    PayOutcome markPaid(const std::string& order);

    bool isMember(const std::string& hwid);
    bool hasPaidOrder(const std::string& hwid, int32_t gameId, int32_t versionId);

    bool recordDownload(const std::string& hwid, const std::string& channel, int32_t gameId,
                        int32_t versionId);
    bool recordReport(const std::string& hwid, const std::string& channel, const std::string& verify);
    int64_t downloadCount(const std::string& hwid);
    int64_t reportCount(const std::string& hwid);

    // A paid file the store no longer lists in its order-files replies (as a file taken off sale), or
    // lists again. False when the database fails.
    bool setFileListed(const std::string& file, bool listed);
    // The files taken off the lists.
    std::set<std::string> unlistedFiles();

private:
    explicit StoreDb(SqliteHandle db) : db_(std::move(db)) {}
    bool exec(const char* sql);
    std::vector<OrderedItem> pluginsOf(int64_t rowId);
    StoredOrder readOrder(Statement& row);

    std::mutex mutex_;
    SqliteHandle db_;
};

// Local time as "YYYY-MM-DD hh:mm:ss".
std::string localTimestamp();

}  // namespace devstore
