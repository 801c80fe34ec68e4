#include "production/journal_sqlite.h"

#include "production/journal_schema.h"

#include <sqlite3.h>

#include <string_view>

namespace production {

namespace {

// How long a station waits for another to finish its transaction before giving up.
constexpr int kBusyMilliseconds = 10000;

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& k : keys) {
        text += (text.empty() ? "" : ",") + k;
    }
    return text;
}

std::string busyText() {
    return "busy: another station has held it for over " +
           std::to_string(kBusyMilliseconds / 1000) + " s; try again";
}

// Values come from files and devices: they only ever reach the database as bound parameters.
class Statement {
public:
    Statement(sqlite3* db, std::string_view sql, const std::string& where)
        : db_(db), where_(where) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
            SQLITE_OK) {
            fail();
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& bind(int i, const std::string& text) {
        check(sqlite3_bind_text(stmt_, i, text.data(), static_cast<int>(text.size()),
                                SQLITE_TRANSIENT));
        return *this;
    }
    Statement& bind(int i, int64_t n) {
        check(sqlite3_bind_int64(stmt_, i, n));
        return *this;
    }
    // True while there is a row to read.
    bool step() {
        const int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) {
            return true;
        }
        if (rc != SQLITE_DONE) {
            fail();
        }
        return false;
    }
    void run() {
        while (step()) {
        }
        sqlite3_reset(stmt_);
    }
    int64_t integer(int column) const { return sqlite3_column_int64(stmt_, column); }
    std::string text(int column) const {
        const auto* bytes = sqlite3_column_text(stmt_, column);
        return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                   static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                     : std::string();
    }

private:
    void check(int rc) {
        if (rc != SQLITE_OK) {
            fail();
        }
    }
    [[noreturn]] void fail() {
        const int code = sqlite3_errcode(db_);
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
            throw JournalError(where_ + ": " + busyText());
        }
        throw JournalError(where_ + ": " + sqlite3_errmsg(db_));
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    std::string where_;
};

class SqliteJournal final : public Journal {
public:
    explicit SqliteJournal(const std::string& path) : path_(path) {
        const int rc = sqlite3_open_v2(path.c_str(), &db_,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            const std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw JournalError(path + ": cannot be opened (" + why + ")");
        }
        sqlite3_busy_timeout(db_, kBusyMilliseconds);
        try {
            // The write-ahead log keeps every committed claim and result through a crash; FULL
            // syncs it at each commit, so a lost power supply loses nothing recorded either.
            if (!walMode()) {
                throw JournalError(path + ": the write-ahead log cannot be used on this file "
                                          "system; keep the journal on a local disk");
            }
            exec("PRAGMA synchronous=FULL");
            exec("PRAGMA foreign_keys=ON");
            migrate();
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteJournal() override { sqlite3_close(db_); }
    SqliteJournal(const SqliteJournal&) = delete;
    SqliteJournal& operator=(const SqliteJournal&) = delete;

    void loadUnits(const std::vector<UnitValues>& units) override;
    Claim claim(const Station& station, const ModemAddress& modem,
                const ClaimRequest& request) override;
    void release(const Claim& claim) override;
    void result(const Claim& claim, Verdict verdict, const std::vector<std::string>& changed,
                const std::vector<std::string>& failed, Clock end) override;
    Report report() override;

private:
    // Rolled back unless committed: an error or a crash leaves the journal as it was.
    class Transaction {
    public:
        explicit Transaction(SqliteJournal& j) : j_(j) { j_.exec("BEGIN IMMEDIATE"); }
        ~Transaction() {
            if (!done_) {
                sqlite3_exec(j_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
            }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit() {
            // A statement left on a row would keep the transaction open.
            for (sqlite3_stmt* s = sqlite3_next_stmt(j_.db_, nullptr); s != nullptr;
                 s = sqlite3_next_stmt(j_.db_, s)) {
                sqlite3_reset(s);
            }
            j_.exec("COMMIT");
            done_ = true;
        }

    private:
        SqliteJournal& j_;
        bool done_ = false;
    };

    // Statements without values only: the schema and the pragmas.
    void exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
            std::string why = error ? error : sqlite3_errmsg(db_);
            sqlite3_free(error);
            const int code = sqlite3_errcode(db_);
            if (code == SQLITE_NOTADB) {
                why = "not a production journal (" + why + ")";
            } else if (code == SQLITE_BUSY || code == SQLITE_LOCKED) {
                why = busyText();
            }
            throw JournalError(path_ + ": " + why);
        }
    }
    Statement statement(std::string_view sql) { return Statement(db_, sql, path_); }

    bool walMode() {
        Statement mode(db_, "PRAGMA journal_mode=WAL", path_);
        return mode.step() && mode.text(0) == "wal";
    }
    void migrate();
    int storedVersion();
    void markClaimed(int64_t unit, const Station& station, const ModemAddress& modem, Clock now);
    UnitValues valuesOf(int64_t unit);
    Claim claimed(Claim::Outcome outcome, int64_t unit, const Station& station,
                  const ModemAddress& modem);

    std::string path_;
    sqlite3* db_ = nullptr;
};

int SqliteJournal::storedVersion() {
    Statement tables = statement("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                 "name = 'schema_version'");
    tables.step();
    if (tables.integer(0) == 0) {
        Statement any = statement("SELECT COUNT(*) FROM sqlite_master");
        any.step();
        if (any.integer(0) != 0) {
            throw JournalError(path_ + ": not a production journal (a database of other tables); "
                                       "name a new file or an existing journal");
        }
        return 0;
    }
    Statement version = statement("SELECT version FROM schema_version");
    if (!version.step()) {
        throw JournalError(path_ + ": the journal's version record is missing");
    }
    return static_cast<int>(version.integer(0));
}

void SqliteJournal::migrate() {
    Transaction tx(*this);
    const int version = storedVersion();
    if (version > schemaVersion()) {
        throw JournalError(path_ + ": journal of version " + std::to_string(version) +
                           ", newer than this program's version " +
                           std::to_string(schemaVersion()) +
                           "; use the newer program that wrote it, or a new journal file");
    }
    const auto steps = schemaSteps();
    for (int v = version; v < schemaVersion(); ++v) {
        exec(steps[static_cast<size_t>(v)]);
        statement("UPDATE schema_version SET version = ?").bind(1, int64_t{v + 1}).run();
    }
    tx.commit();
}

void SqliteJournal::loadUnits(const std::vector<UnitValues>& units) {
    if (units.empty()) {
        throw JournalError(path_ + ": no units to load");
    }
    Transaction tx(*this);
    Statement count = statement("SELECT COUNT(*) FROM units");
    count.step();
    if (count.integer(0) != 0) {
        throw JournalError(path_ + ": already holds " + std::to_string(count.integer(0)) +
                           " units; a journal is loaded once (use a new journal file for a new "
                           "run)");
    }
    Statement unit = statement("INSERT INTO units (id, state, address) VALUES (?, 'free', '')");
    Statement value =
        statement("INSERT INTO unit_values (unit_id, setting, value) VALUES (?, ?, ?)");
    int64_t id = 0;
    for (const UnitValues& u : units) {
        unit.bind(1, ++id).run();
        for (const auto& [key, text] : u) {
            value.bind(1, id).bind(2, key).bind(3, text).run();
        }
    }
    tx.commit();
}

void SqliteJournal::markClaimed(int64_t unit, const Station& station, const ModemAddress& modem,
                                Clock now) {
    statement("UPDATE units SET state = 'claimed', station = ?, tool_version = ?, address = ?, "
              "port = ?, adapter = ?, started = ?, ended = NULL, changed = NULL, failed = NULL "
              "WHERE id = ?")
        .bind(1, station.name)
        .bind(2, station.version)
        .bind(3, modem.address)
        .bind(4, modem.port)
        .bind(5, modem.adapter)
        .bind(6, isoTime(now))
        .bind(7, unit)
        .run();
}

UnitValues SqliteJournal::valuesOf(int64_t unit) {
    UnitValues values;
    Statement read = statement("SELECT setting, value FROM unit_values WHERE unit_id = ?");
    read.bind(1, unit);
    while (read.step()) {
        values[read.text(0)] = read.text(1);
    }
    return values;
}

Claim SqliteJournal::claimed(Claim::Outcome outcome, int64_t unit, const Station& station,
                             const ModemAddress& modem) {
    return Claim{outcome, unit, valuesOf(unit), station, modem.address};
}

Claim SqliteJournal::claim(const Station& station, const ModemAddress& modem,
                           const ClaimRequest& request) {
    Transaction tx(*this);
    Claim out{};
    if (!modem.address.empty() && !request.newUnit) {
        // Its unfinished unit first (the newest), else the unit it was done with.
        Statement mine = statement("SELECT id, state FROM units WHERE address = ? AND state <> "
                                   "'free' ORDER BY id DESC");
        mine.bind(1, modem.address);
        int64_t done = 0;
        int64_t open = 0;
        while (mine.step()) {
            int64_t& slot = mine.text(1) == "done" ? done : open;
            slot = slot != 0 ? slot : mine.integer(0);
        }
        if (open != 0) {
            markClaimed(open, station, modem, request.now);
            out = claimed(Claim::Again, open, station, modem);
        } else if (done != 0) {
            out = claimed(Claim::AlreadyDone, done, station, modem);
        }
    }
    if (out.unit == 0) {
        // Never the modem's own unit when it asked for a new one.
        Statement next = statement("SELECT id FROM units WHERE (state = 'free' OR "
                                   "(state = 'claimed' AND started <= ?)) AND "
                                   "(? = '' OR address <> ?) ORDER BY id");
        next.bind(1, isoTime(request.now - request.lease))
            .bind(2, modem.address)
            .bind(3, modem.address);
        if (next.step()) {
            const int64_t unit = next.integer(0);
            markClaimed(unit, station, modem, request.now);
            out = claimed(Claim::New, unit, station, modem);
        }
    }
    if (request.newUnit && !modem.address.empty() && out.unit != 0) {
        // The modem's unused claim goes back for others.
        statement("UPDATE units SET state = 'free', station = NULL, tool_version = NULL, "
                  "address = '', port = NULL, adapter = NULL, started = NULL "
                  "WHERE address = ? AND state = 'claimed' AND id <> ?")
            .bind(1, modem.address)
            .bind(2, out.unit)
            .run();
    }
    tx.commit();
    return out;
}

void SqliteJournal::release(const Claim& claim) {
    Transaction tx(*this);
    statement("UPDATE units SET state = 'free', station = NULL, tool_version = NULL, "
              "address = '', port = NULL, adapter = NULL, started = NULL "
              "WHERE id = ? AND state = 'claimed' AND address = ? AND station = ? AND "
              "tool_version = ?")
        .bind(1, claim.unit)
        .bind(2, claim.address)
        .bind(3, claim.station.name)
        .bind(4, claim.station.version)
        .run();
    tx.commit();
}

void SqliteJournal::result(const Claim& claim, Verdict verdict,
                           const std::vector<std::string>& changed,
                           const std::vector<std::string>& failed, Clock end) {
    Transaction tx(*this);
    statement("UPDATE units SET state = ?, ended = ?, changed = ?, failed = ? "
              "WHERE id = ? AND state = 'claimed' AND address = ? AND station = ? AND "
              "tool_version = ?")
        .bind(1, std::string(verdict == Verdict::Done ? "done" : "failed"))
        .bind(2, isoTime(end))
        .bind(3, joined(changed))
        .bind(4, joined(failed))
        .bind(5, claim.unit)
        .bind(6, claim.address)
        .bind(7, claim.station.name)
        .bind(8, claim.station.version)
        .run();
    if (sqlite3_changes(db_) == 0) {
        Statement now = statement("SELECT state, station FROM units WHERE id = ?");
        now.bind(1, claim.unit);
        const bool found = now.step();
        const std::string state = found ? now.text(0) : "missing";
        const std::string holder = found ? now.text(1) : "";
        throw JournalError(path_ + ": unit " + std::to_string(claim.unit) +
                           " is no longer this station's claim (it is " + state +
                           (holder.empty() ? "" : " by station " + holder) +
                           "): its lease ran out and it was taken or given back; this result "
                           "is not recorded");
    }
    tx.commit();
}

Report SqliteJournal::report() {
    Transaction tx(*this);
    Report out;
    Statement rows = statement("SELECT state, COALESCE(station, ''), COALESCE(tool_version, ''), "
                               "COUNT(*) FROM units GROUP BY state, station, tool_version "
                               "ORDER BY station, tool_version");
    while (rows.step()) {
        const std::string state = rows.text(0);
        const int64_t n = rows.integer(3);
        int64_t Counts::*field = state == "done"      ? &Counts::done
                                 : state == "failed"  ? &Counts::failed
                                 : state == "claimed" ? &Counts::claimed
                                                      : &Counts::left;
        out.total.*field += n;
        if (field == &Counts::left) {
            continue;
        }
        const Station station{rows.text(1), rows.text(2)};
        if (out.stations.empty() || !(out.stations.back().first == station)) {
            out.stations.push_back({station, {}});
        }
        out.stations.back().second.*field += n;
    }
    tx.commit();
    return out;
}

} // namespace

std::unique_ptr<Journal> openSqliteJournal(const std::string& path) {
    return std::make_unique<SqliteJournal>(path);
}

} // namespace production
