// The journal in a PostgreSQL database, shared by the stations of a line: the module
// vantorell-journal-postgresql.

#include "production/journal.h"
#include "production/journal_module.h"

#include <libpq-fe.h>

#include <array>
#include <memory>

namespace production {

namespace {

// Any fixed number: it only has to be the same in every station's program.
constexpr const char* kJournalLock = "SELECT pg_advisory_xact_lock(7362911482)";

using ResultPtr = std::unique_ptr<PGresult, void (*)(PGresult*)>;

// `?` placeholders as PostgreSQL writes them: $1, $2 ... The journal's statements hold no `?`
// inside a literal.
std::string numbered(std::string_view text) {
    std::string out;
    int n = 0;
    for (const char c : text) {
        // Each `?` gets the next number, even where one value is meant twice: "? = '' OR address
        // <> ?" becomes "$1 = '' OR address <> $2", and the caller passes the address twice.
        if (c == '?') {
            out += '$' + std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

class PostgresConnection final : public sql::Connection {
public:
    // Errors are prefixed with `shown`, not with `url`, which may carry a password. A throw from
    // here skips the destructor, so the failure path has to free the connection itself.
    PostgresConnection(const std::string& url, const std::string& shown) : where_(shown) {
        // Keywords before the URL are defaults; the URL's own settings win.
        const std::array<const char*, 4> keys{"connect_timeout", "application_name", "dbname",
                                              nullptr};
        const std::array<const char*, 4> values{"10", "vantorell", url.c_str(), nullptr};
        // The arrays run in parallel up to the null pointer. The final 1 makes libpq expand a
        // connection string given as dbname; with 0 the whole URL would be taken as a database
        // name.
        db_ = PQconnectdbParams(keys.data(), values.data(), 1);
        if (db_ == nullptr) {
            throw JournalError(where_ + ": out of memory");
        }
        if (PQstatus(db_) != CONNECTION_OK) {
            // The message belongs to the connection, so it is copied before PQfinish frees it.
            const std::string why = PQerrorMessage(db_);
            PQfinish(db_);
            throw JournalError(where_ + ": cannot be reached (" + trimmed(why) + ")");
        }
        PQsetNoticeProcessor(
            db_, [](void*, const char*) {}, nullptr);
    }
    ~PostgresConnection() override { PQfinish(db_); }
    PostgresConnection(const PostgresConnection&) = delete;
    PostgresConnection& operator=(const PostgresConnection&) = delete;

    sql::Result run(std::string_view text, const std::vector<sql::Value>& params) override;
    // PQexec takes several statements in one string, which the schema steps need; PQexecParams,
    // used by run(), takes only one.
    void script(const char* text) override { check(PQexec(db_, text)); }
    // A connection the server dropped (a restart, a network blip) is made again before a
    // transaction: BEGIN fails for nothing else. One dropped inside a transaction fails that call
    // alone, with nothing written.
    void begin() override {
        ResultPtr begun(PQexec(db_, "BEGIN"), PQclear);
        if (PQresultStatus(begun.get()) != PGRES_COMMAND_OK) {
            PQreset(db_);
            begun.reset(PQexec(db_, "BEGIN"));
        }
        check(begun.release());
    }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override { PQclear(PQexec(db_, "ROLLBACK")); }
    std::vector<std::string> tables() override {
        std::vector<std::string> names;
        // Only the current schema is listed: PostgreSQL's own catalogue would otherwise make an
        // empty database look like one of other tables to storedVersion().
        for (const sql::Row& row : run("SELECT table_name FROM information_schema.tables WHERE "
                                       "table_schema = current_schema()",
                                       {})
                                       .rows) {
            names.push_back(row.text(0));
        }
        return names;
    }
    // The lock lasts until the transaction ends, so it has to be taken inside one; alone it would
    // be gone as soon as the statement finished.
    void lockJournal() override { script(kJournalLock); }
    // With `skip`, rows locked by another transaction are left out of the answer; without it the
    // query waits for them.
    std::string_view lockRows(bool skip) const override {
        return skip ? " FOR UPDATE SKIP LOCKED" : " FOR UPDATE";
    }
    const std::string& where() const override { return where_; }

private:
    static std::string trimmed(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) {
            text.pop_back();
        }
        return text;
    }
    ResultPtr check(PGresult* raw) const {
        // Owning the result first frees it on the throw below too. A null result, as libpq gives
        // when out of memory, counts as a fatal error and is explained by the connection's own
        // message.
        ResultPtr result(raw, PQclear);
        const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string why = result ? PQresultErrorMessage(result.get()) : "";
            throw JournalError(where_ + ": " + trimmed(why.empty() ? PQerrorMessage(db_) : why));
        }
        return result;
    }

    std::string where_;
    PGconn* db_ = nullptr;
};

sql::Result PostgresConnection::run(std::string_view text, const std::vector<sql::Value>& params) {
    std::vector<std::string> texts;
    texts.reserve(params.size());
    std::vector<const char*> pointers;
    for (const sql::Value& v : params) {
        if (const auto* n = std::get_if<int64_t>(&v)) {
            texts.push_back(std::to_string(*n));
        } else if (const auto* t = std::get_if<std::string>(&v)) {
            texts.push_back(*t);
        } else {
            // The empty entry keeps texts[i] in step with params[i]; the next loop sends a null
            // pointer for it, which means SQL NULL and not an empty string.
            texts.emplace_back();
        }
    }
    for (size_t i = 0; i < params.size(); ++i) {
        pointers.push_back(std::holds_alternative<std::monostate>(params[i]) ? nullptr
                                                                             : texts[i].c_str());
    }
    // No parameter types are given, so the server infers them from the statement and integers can
    // travel as decimal text. The last 0 asks for the results as text too.
    const ResultPtr result =
        check(PQexecParams(db_, numbered(text).c_str(), static_cast<int>(pointers.size()), nullptr,
                           pointers.data(), nullptr, nullptr, 0));
    sql::Result out;
    const int rows = PQntuples(result.get());
    const int columns = PQnfields(result.get());
    for (int r = 0; r < rows; ++r) {
        sql::Row row;
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(result.get(), r, c)) {
                row.cells.emplace_back();
            } else {
                row.cells.emplace_back(std::string(PQgetvalue(result.get(), r, c),
                                                   size_t(PQgetlength(result.get(), r, c))));
            }
        }
        out.rows.push_back(std::move(row));
    }
    // Statements such as SAVEPOINT give an empty string here, on which stoll would throw.
    const char* touched = PQcmdTuples(result.get());
    out.changed = touched && *touched ? std::stoll(touched) : 0;
    return out;
}

} // namespace

} // namespace production

production::sql::Connection* vantorell_journal_connect_1(const std::string& where,
                                                         const std::string& shown) {
    return new production::PostgresConnection(where, shown);
}
