/*
 * Wraps SQLite connections and prepared statements so that they are released by their owners. A
 * statement is prepared in the constructor, bound by chained calls, stepped with nextRow or run,
 * and read by column while a row is current. One flag remembers the first failure, so a caller can
 * chain everything and check the result once at the end.
 */
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace devstore {

// sqlite3_close_v2 accepts a null handle and puts off the real close while statements are still
// open.
struct SqliteClose {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteClose>;

// One prepared statement. Values are only ever bound, never pasted into the SQL text.
class Statement {
public:
    // On a failed prepare stmt_ stays null, and later binds and steps report failure instead of
    // touching it.
    Statement(sqlite3* db, std::string_view sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) == SQLITE_OK) {
            stmt_.reset(stmt);
        }
    }

    explicit operator bool() const { return stmt_ != nullptr; }

    // Parameter numbers start at 1. SQLITE_TRANSIENT makes SQLite copy the text, so a temporary
    // may be passed.
    Statement& bind(int index, std::string_view text) {
        ok_ = ok_ && stmt_ &&
              sqlite3_bind_text(stmt_.get(), index, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT) == SQLITE_OK;
        return *this;
    }
    Statement& bind(int index, int64_t value) {
        ok_ = ok_ && stmt_ && sqlite3_bind_int64(stmt_.get(), index, value) == SQLITE_OK;
        return *this;
    }
    Statement& bind(int index, double value) {
        ok_ = ok_ && stmt_ && sqlite3_bind_double(stmt_.get(), index, value) == SQLITE_OK;
        return *this;
    }

    // True while a row is there to read.
    bool nextRow() {
        // After a failed bind the statement is not executed at all.
        if (!ok_ || !stmt_)
            return false;
        const int rc = sqlite3_step(stmt_.get());
        if (rc == SQLITE_ROW)
            return true;
        // False means either the end of the rows or an error; ok() tells the two apart.
        ok_ = rc == SQLITE_DONE;
        return false;
    }
    // Runs a statement that returns no rows; true when it succeeded.
    bool run() {
        while (nextRow()) {
        }
        return ok_;
    }
    bool ok() const { return ok_ && stmt_; }

    // Columns count from 0, and a read is valid only after nextRow() has returned true.
    int64_t integer(int column) const { return sqlite3_column_int64(stmt_.get(), column); }
    double real(int column) const { return sqlite3_column_double(stmt_.get(), column); }
    std::string text(int column) const {
        // The text is fetched before its byte count so that the count belongs to the UTF-8 form.
        // SQL NULL becomes an empty string.
        const auto* data = sqlite3_column_text(stmt_.get(), column);
        return data ? std::string(reinterpret_cast<const char*>(data),
                                  static_cast<size_t>(sqlite3_column_bytes(stmt_.get(), column)))
                    : std::string();
    }

private:
    struct Finalize {
        void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> stmt_;
    bool ok_ = true;
};

}  // namespace devstore
