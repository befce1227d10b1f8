/*
 * Keeps orders, memberships, download notices, reports and the list of withdrawn files in one
 * SQLite file. An order starts in createOrder with status 0; markScanned raises it to 1 and
 * markPaid to 2, adding the members row when a membership was bought. Whole orders are read
 * through readOrder, which fetches the plugins with a second query. Apart from open, every public
 * method holds mutex_ for its whole length, since all threads share one connection. Writes of
 * several statements run in a Transaction and land together or not at all.
 */
#include "devstore/store_db.h"

#include "service/order_records.h"

#include <cstdio>
#include <ctime>

namespace devstore {

namespace {

// Run at each open, so each statement is IF NOT EXISTS and leaves an existing table as it is; a
// column added here would not reach a file made earlier. order_sn may be null because createOrder
// fills it only after the insert. AUTOINCREMENT never hands out an id twice, and the order number
// is built on that id.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_sn TEXT UNIQUE,
    hwid TEXT NOT NULL,
    channel TEXT NOT NULL,
    game_id INTEGER NOT NULL,
    game_name TEXT NOT NULL,
    version_id INTEGER NOT NULL,
    version_name TEXT NOT NULL,
    payby INTEGER NOT NULL,
    price REAL NOT NULL,
    status INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL,
    paid_at TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS orders_by_hwid ON orders (hwid);
CREATE TABLE IF NOT EXISTS order_plugins (
    order_id INTEGER NOT NULL REFERENCES orders (id),
    position INTEGER NOT NULL,
    plugin_id INTEGER NOT NULL,
    name TEXT NOT NULL,
    PRIMARY KEY (order_id, position)
);
CREATE TABLE IF NOT EXISTS members (
    hwid TEXT PRIMARY KEY,
    order_sn TEXT NOT NULL,
    since TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS downloads (
    id INTEGER PRIMARY KEY,
    hwid TEXT NOT NULL,
    channel TEXT NOT NULL,
    game_id INTEGER NOT NULL,
    version_id INTEGER NOT NULL,
    at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS reports (
    id INTEGER PRIMARY KEY,
    hwid TEXT NOT NULL,
    channel TEXT NOT NULL,
    verify TEXT NOT NULL,
    at TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS unlisted_files (
    file TEXT PRIMARY KEY,
    since TEXT NOT NULL
);
)";

// readOrder takes these columns by position, id being 0 and paid_at 12, so a change of order here
// needs the same change there.
constexpr const char* kOrderColumns =
    "id, order_sn, hwid, channel, game_id, game_name, version_id, version_name, payby, price, status, "
    "created_at, "
    "paid_at";

// BEGIN IMMEDIATE takes the write lock at once, so two processes never both read and then write.
class Transaction {
public:
    explicit Transaction(sqlite3* db) : db_(db) {
        began_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // An early return or a failed COMMIT is undone here. Callers declare the lock, then the
    // transaction, then the statements; destruction runs in reverse, so the rollback comes after
    // the statements are gone and while mutex_ is still held.
    ~Transaction() {
        if (began_ && !done_)
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    bool began() const { return began_; }
    bool commit() {
        done_ = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        return done_;
    }

private:
    sqlite3* db_;
    bool began_ = false;
    bool done_ = false;
};

std::string formatTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, format, &local);
    return text;
}

}  // namespace

std::string localTimestamp() {
    return formatTime("%Y-%m-%d %H:%M:%S");
}

std::unique_ptr<StoreDb> StoreDb::open(const std::filesystem::path& file, std::string& error) {
    sqlite3* raw = nullptr;
    // SQLITE_OPEN_NOMUTEX turns off SQLite's own lock on the connection, which leaves mutex_ to
    // keep two threads from using it at once.
    const int rc = sqlite3_open_v2(file.c_str(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    // sqlite3_open_v2 usually hands back a connection even when it fails, and that has to be
    // closed, so the handle takes it before rc is looked at.
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        error = "cannot open " + file.string() + ": " + (raw ? sqlite3_errmsg(raw) : "out of memory");
        return nullptr;
    }
    sqlite3_busy_timeout(db.get(), 5000);
    std::unique_ptr<StoreDb> store(new StoreDb(std::move(db)));
    if (!store->exec("PRAGMA journal_mode=WAL") || !store->exec("PRAGMA foreign_keys=ON") ||
        !store->exec(kSchema)) {
        error = "cannot prepare " + file.string() + ": " + sqlite3_errmsg(store->db_.get());
        return nullptr;
    }
    return store;
}

bool StoreDb::exec(const char* sql) {
    return sqlite3_exec(db_.get(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Takes the buyer, the items, payby and the price from the argument; number, status and times are
// set here. The row goes in without a number, because the number needs the row's id, and the
// transaction hides that state from other connections.
std::optional<std::string> StoreDb::createOrder(const StoredOrder& order) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_.get());
    if (!tx.began())
        return std::nullopt;
    Statement insert(
        db_.get(),
        "INSERT INTO orders (hwid, channel, game_id, game_name, version_id, version_name, payby, price, "
        "status, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, 0, ?9)");
    insert.bind(1, order.hwid)
        .bind(2, order.channel)
        .bind(3, int64_t{order.game.id})
        .bind(4, order.game.name)
        .bind(5, int64_t{order.version.id})
        .bind(6, order.version.name)
        .bind(7, int64_t{order.payby})
        .bind(8, order.price)
        .bind(9, localTimestamp());
    if (!insert.run())
        return std::nullopt;
    // Must be read before the plugin rows go in, since each insert on this connection replaces it.
    const int64_t rowId = sqlite3_last_insert_rowid(db_.get());

    // The number reads as the moment of the order followed by its row, which makes it unique.
    char number[48];
    // 14 digits of time, then the id padded to at least 6: id 42 ends the number in 000042, 20
    // characters in all, and id 1234567 makes it one longer. Even a 19-digit id fits the buffer.
    std::snprintf(number, sizeof number, "%s%06lld", formatTime("%Y%m%d%H%M%S").c_str(),
                  static_cast<long long>(rowId));
    const std::string sn = number;
    Statement name(db_.get(), "UPDATE orders SET order_sn = ?1 WHERE id = ?2");
    if (!name.bind(1, sn).bind(2, rowId).run())
        return std::nullopt;

    int64_t position = 0;
    for (const auto& plugin : order.plugins) {
        Statement add(
            db_.get(),
            "INSERT INTO order_plugins (order_id, position, plugin_id, name) VALUES (?1, ?2, ?3, ?4)");
        if (!add.bind(1, rowId).bind(2, position++).bind(3, int64_t{plugin.id}).bind(4, plugin.name).run()) {
            return std::nullopt;
        }
    }
    if (!tx.commit())
        return std::nullopt;
    return sn;
}

// Takes no lock: its callers hold mutex_ already, and a std::mutex must not be locked twice by one
// thread.
std::vector<OrderedItem> StoreDb::pluginsOf(int64_t rowId) {
    std::vector<OrderedItem> plugins;
    Statement query(db_.get(),
                    "SELECT plugin_id, name FROM order_plugins WHERE order_id = ?1 ORDER BY position");
    query.bind(1, rowId);
    while (query.nextRow()) {
        plugins.push_back({static_cast<int32_t>(query.integer(0)), query.text(1)});
    }
    return plugins;
}

// Expects a row selected with kOrderColumns and already reached by nextRow, under mutex_. The
// plugins query runs while that statement is still open, which SQLite allows on one connection.
StoredOrder StoreDb::readOrder(Statement& row) {
    StoredOrder order;
    order.order = row.text(1);
    order.hwid = row.text(2);
    order.channel = row.text(3);
    order.game = {static_cast<int32_t>(row.integer(4)), row.text(5)};
    order.version = {static_cast<int32_t>(row.integer(6)), row.text(7)};
    order.payby = static_cast<int>(row.integer(8));
    order.price = row.real(9);
    order.status = static_cast<int>(row.integer(10));
    order.createdAt = row.text(11);
    order.paidAt = row.text(12);
    order.plugins = pluginsOf(row.integer(0));
    return order;
}

std::optional<StoredOrder> StoreDb::findOrder(const std::string& order) {
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), std::string("SELECT ") + kOrderColumns + " FROM orders WHERE order_sn = ?1");
    query.bind(1, order);
    if (!query.nextRow())
        return std::nullopt;
    return readOrder(query);
}

std::vector<StoredOrder> StoreDb::ordersOf(const std::string& hwid) {
    std::lock_guard lock(mutex_);
    std::vector<StoredOrder> orders;
    Statement query(db_.get(),
                    std::string("SELECT ") + kOrderColumns + " FROM orders WHERE hwid = ?1 ORDER BY id DESC");
    query.bind(1, hwid);
    while (query.nextRow()) {
        orders.push_back(readOrder(query));
    }
    return orders;
}

bool StoreDb::markScanned(const std::string& order) {
    std::lock_guard lock(mutex_);
    // The status condition keeps a paid order from falling back to 1. An update that changes no
    // row still succeeds, so the query below is what detects an unknown number.
    Statement update(db_.get(), "UPDATE orders SET status = 1 WHERE order_sn = ?1 AND status = 0");
    if (!update.bind(1, order).run())
        return false;
    Statement query(db_.get(), "SELECT 1 FROM orders WHERE order_sn = ?1");
    query.bind(1, order);
    return query.nextRow();
}

// The status is read and written under one write lock, so of two processes paying the same order
// one gets Paid and the other AlreadyPaid. An order may go from 0 straight to 2, without having
// been scanned.
PayOutcome StoreDb::markPaid(const std::string& order) {
    std::lock_guard lock(mutex_);
    Transaction tx(db_.get());
    if (!tx.began())
        return PayOutcome::Failed;
    Statement query(db_.get(), "SELECT status, hwid, game_id FROM orders WHERE order_sn = ?1");
    query.bind(1, order);
    if (!query.nextRow())
        return query.ok() ? PayOutcome::UnknownOrder : PayOutcome::Failed;
    if (query.integer(0) == 2)
        return PayOutcome::AlreadyPaid;
    const std::string hwid = query.text(1);
    const bool membership = query.integer(2) == kMembershipGameId;
    const std::string now = localTimestamp();

    Statement pay(db_.get(), "UPDATE orders SET status = 2, paid_at = ?1 WHERE order_sn = ?2");
    if (!pay.bind(1, now).bind(2, order).run())
        return PayOutcome::Failed;
    if (membership) {
        // hwid is the primary key, so when a device pays a second membership order the first
        // order_sn and since stay, and the payment still counts as Paid.
        Statement member(db_.get(),
                         "INSERT OR IGNORE INTO members (hwid, order_sn, since) VALUES (?1, ?2, ?3)");
        if (!member.bind(1, hwid).bind(2, order).bind(3, now).run())
            return PayOutcome::Failed;
    }
    return tx.commit() ? PayOutcome::Paid : PayOutcome::Failed;
}

bool StoreDb::isMember(const std::string& hwid) {
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), "SELECT 1 FROM members WHERE hwid = ?1");
    query.bind(1, hwid);
    return query.nextRow();
}

bool StoreDb::hasPaidOrder(const std::string& hwid, int32_t gameId, int32_t versionId) {
    std::lock_guard lock(mutex_);
    Statement query(
        db_.get(),
        "SELECT 1 FROM orders WHERE hwid = ?1 AND game_id = ?2 AND version_id = ?3 AND status = 2");
    query.bind(1, hwid).bind(2, int64_t{gameId}).bind(3, int64_t{versionId});
    return query.nextRow();
}

bool StoreDb::recordDownload(const std::string& hwid, const std::string& channel, int32_t gameId,
                             int32_t versionId) {
    std::lock_guard lock(mutex_);
    Statement insert(
        db_.get(),
        "INSERT INTO downloads (hwid, channel, game_id, version_id, at) VALUES (?1, ?2, ?3, ?4, ?5)");
    return insert.bind(1, hwid)
        .bind(2, channel)
        .bind(3, int64_t{gameId})
        .bind(4, int64_t{versionId})
        .bind(5, localTimestamp())
        .run();
}

bool StoreDb::recordReport(const std::string& hwid, const std::string& channel, const std::string& verify) {
    std::lock_guard lock(mutex_);
    Statement insert(db_.get(), "INSERT INTO reports (hwid, channel, verify, at) VALUES (?1, ?2, ?3, ?4)");
    return insert.bind(1, hwid).bind(2, channel).bind(3, verify).bind(4, localTimestamp()).run();
}

int64_t StoreDb::downloadCount(const std::string& hwid) {
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), "SELECT COUNT(*) FROM downloads WHERE hwid = ?1");
    query.bind(1, hwid);
    return query.nextRow() ? query.integer(0) : 0;
}

int64_t StoreDb::reportCount(const std::string& hwid) {
    std::lock_guard lock(mutex_);
    Statement query(db_.get(), "SELECT COUNT(*) FROM reports WHERE hwid = ?1");
    query.bind(1, hwid);
    return query.nextRow() ? query.integer(0) : 0;
}

// The table holds the exceptions: a file without a row is listed, so a new catalogue file needs no
// entry. Both directions may be repeated; deleting a missing row succeeds, and a second insert
// keeps the first since.
bool StoreDb::setFileListed(const std::string& file, bool listed) {
    std::lock_guard lock(mutex_);
    if (listed) {
        Statement remove(db_.get(), "DELETE FROM unlisted_files WHERE file = ?1");
        return remove.bind(1, file).run();
    }
    Statement insert(db_.get(), "INSERT OR IGNORE INTO unlisted_files (file, since) VALUES (?1, ?2)");
    return insert.bind(1, file).bind(2, localTimestamp()).run();
}

std::set<std::string> StoreDb::unlistedFiles() {
    std::lock_guard lock(mutex_);
    std::set<std::string> files;
    Statement query(db_.get(), "SELECT file FROM unlisted_files");
    while (query.nextRow()) {
        files.insert(query.text(0));
    }
    return files;
}

}  // namespace devstore
