#pragma once
// The little the journal needs of a SQL database, so one journal runs on SQLite and PostgreSQL.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace production::sql {

// A bound parameter: nothing (NULL), a number or text. Values from files and devices only ever
// reach the database this way.
using Value = std::variant<std::monostate, int64_t, std::string>;

struct Row {
    std::vector<std::optional<std::string>> cells;
    std::string text(size_t i) const { return cells.at(i).value_or(""); }
    std::optional<std::string> maybe(size_t i) const { return cells.at(i); }
    int64_t integer(size_t i) const;
};

struct Result {
    std::vector<Row> rows;
    int64_t changed = 0; // rows an INSERT, UPDATE or DELETE touched
};

class Connection {
public:
    virtual ~Connection() = default;
    // One statement; parameters are written `?` and numbered in order.
    virtual Result run(std::string_view sql, const std::vector<Value>& params = {}) = 0;
    // Statements without parameters, separated by semicolons: the schema's steps.
    virtual void script(const char* sql) = 0;
    // A transaction that holds off every other writer of the journal until it ends.
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    // The tables of the journal's database (or schema).
    virtual std::vector<std::string> tables() = 0;
    // Holds off every other station's journal transactions until this one ends (loading,
    // upgrading); a no-op where every transaction already does.
    virtual void lockJournal() = 0;
    // What a SELECT appends to take the rows it returns for this transaction (passing over rows
    // another station holds, with `skip`): empty where a transaction holds the whole database.
    virtual std::string_view lockRows(bool skip) const = 0;
    // The journal as messages name it; a password never appears.
    virtual const std::string& where() const = 0;
};

} // namespace production::sql
