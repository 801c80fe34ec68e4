// The journal in one SQLite file, for the stations of one machine or a shared folder: the module
// vantorell-journal-sqlite.

#include "production/journal.h"
#include "production/journal_module.h"

#include <sqlite3.h>

#include <memory>

namespace production {

namespace {

// How long a station waits for another to finish its transaction before giving up.
constexpr int kBusyMilliseconds = 10000;

class SqliteConnection final : public sql::Connection {
public:
    explicit SqliteConnection(const std::string& path) : path_(path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw JournalError(path + ": cannot be opened (" + why + ")");
        }
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        // The log is emptied into the file at close as usual, but the emptied log stays: making
        // it anew is a synced write at every start and removing it one at every end.
        int persist = 1;
        sqlite3_file_control(db_, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        try {
            // The write-ahead log keeps every committed claim and result through a crash; FULL
            // syncs it at each commit, so a lost power supply loses nothing recorded either.
            const sql::Result mode = run("PRAGMA journal_mode=WAL", {});
            if (mode.rows.empty() || mode.rows.front().text(0) != "wal") {
                throw JournalError(path + ": the write-ahead log cannot be used on this file "
                                          "system; keep the journal on a local disk");
            }
            script("PRAGMA synchronous=FULL");
            script("PRAGMA foreign_keys=ON");
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteConnection() override { sqlite3_close(db_); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sql::Result run(std::string_view text, const std::vector<sql::Value>& params) override;
    void script(const char* text) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, text, nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string why = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            fail(why);
        }
    }
    // IMMEDIATE takes the write lock at once, so two stations never both read a unit as free.
    void begin() override { script("BEGIN IMMEDIATE"); }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override { sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr); }
    std::vector<std::string> tables() override {
        std::vector<std::string> names;
        for (const sql::Row& row : run("SELECT name FROM sqlite_master", {}).rows) {
            names.push_back(row.text(0));
        }
        return names;
    }
    void lockJournal() override {}
    std::string_view lockRows(bool) const override { return {}; }
    const std::string& where() const override { return path_; }

private:
    [[noreturn]] void fail(std::string why) const {
        const int code = sqlite3_errcode(db_);
        if (code == SQLITE_NOTADB) {
            why = "not a production journal (" + why + ")";
        } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            why = "busy: another station has held it for over " +
                  std::to_string(kBusyMilliseconds / 1000) + " s; try again";
        }
        throw JournalError(path_ + ": " + why);
    }
    void check(int rc) const {
        if (rc != SQLITE_OK) {
            fail(sqlite3_errmsg(db_));
        }
    }

    std::string path_;
    sqlite3* db_ = nullptr;
};

sql::Result SqliteConnection::run(std::string_view text, const std::vector<sql::Value>& params) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db_, text.data(), static_cast<int>(text.size()), &stmt, nullptr));
    // Finalized on every way out, so no statement keeps a transaction open.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owner(stmt, sqlite3_finalize);
    int i = 0;
    for (const sql::Value& v : params) {
        ++i;
        if (const auto* n = std::get_if<int64_t>(&v)) {
            check(sqlite3_bind_int64(stmt, i, *n));
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            check(sqlite3_bind_text(stmt, i, t->data(), static_cast<int>(t->size()),
                                    SQLITE_TRANSIENT));
        } else {
            check(sqlite3_bind_null(stmt, i));
        }
    }
    sql::Result out;
    for (;;) {
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_DONE) {
            break;
        }
        if (rc != SQLITE_ROW) {
            fail(sqlite3_errmsg(db_));
        }
        sql::Row row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
            const auto* bytes = sqlite3_column_text(stmt, c);
            if (bytes == nullptr) {
                row.cells.emplace_back();
            } else {
                row.cells.emplace_back(std::string(reinterpret_cast<const char*>(bytes),
                                                   size_t(sqlite3_column_bytes(stmt, c))));
            }
        }
        out.rows.push_back(std::move(row));
    }
    out.changed = sqlite3_changes(db_);
    return out;
}

} // namespace

} // namespace production

production::sql::Connection* vantorell_journal_connect_1(const std::string& where,
                                                         const std::string&) {
    return new production::SqliteConnection(where);
}
