/*
 * Keeps units, their values and the claims on them in SQL tables, so that several stations can
 * hand units to modems without two taking the same one. A free unit becomes claimed and ends done
 * or failed; a claim whose lease ran out can be taken over, unless a write had begun, which makes
 * it abandoned instead. After claim() come beginWrite() and result(), or release(), and these
 * match the row against the claim's unit, station, address and port, so a lost claim changes
 * nothing. The calls run inside a Transaction, which nests through the shared depth_, while the
 * connection supplies the row and journal locks.
 */
#include "production/journal_sql.h"

#include "production/journal_schema.h"

#include <algorithm>
#include <charconv>

namespace production {

// Reading stops at the first character that is no digit, and text that holds no number or one too
// large gives 0 without an error. Unit ids start at 1, which leaves 0 to mean "no unit" in
// claim().
int64_t sql::Row::integer(size_t i) const {
    const std::string t = text(i);
    int64_t n = 0;
    std::from_chars(t.data(), t.data() + t.size(), n);
    return n;
}

namespace {

using sql::Value;

std::string joined(const std::vector<std::string>& keys) {
    std::string text;
    for (const std::string& k : keys) {
        text += (text.empty() ? "" : ",") + k;
    }
    return text;
}

// Undoes joined(). For "a,b" the first comma is at 1, giving "a" and from = 2; then find() returns
// npos, which min() cuts to the length 3, giving "b", and from = 4 ends the loop. Empty text gives
// an empty list, not one empty key.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> keys;
    size_t from = 0;
    while (from < text.size()) {
        const size_t comma = std::min(text.find(',', from), text.size());
        keys.push_back(text.substr(from, comma - from));
        from = comma + 1;
    }
    return keys;
}

std::optional<Clock> timeOf(const std::optional<std::string>& text) {
    return text ? parseIsoTime(*text) : std::nullopt;
}

// A claim's columns as they are cleared when it goes back.
constexpr const char* kFreed = "state = 'free', station = NULL, tool_version = NULL, "
                               "address = '', port = NULL, adapter = NULL, started = NULL, "
                               "write_began = NULL";
// The claim a call names, still held by its port, in one of `states`.
std::string heldIn(const char* states) {
    // The five placeholders must stay in the order in which held() lists its values. `states` goes
    // into the statement as it stands, so it has to be quoted SQL text.
    return std::string("id = ? AND state IN (") + states +
           ") AND address = ? AND station = ? AND tool_version = ? AND port = ?";
}

class SqlJournal final : public Journal {
public:
    explicit SqlJournal(std::unique_ptr<sql::Connection> db) : db_(std::move(db)) { migrate(); }

    void loadUnits(const std::vector<UnitValues>& units) override;
    Claim claim(const Station& station, const ModemAddress& modem,
                const ClaimRequest& request) override;
    void release(const Claim& claim) override;
    void beginWrite(const Claim& claim, Clock now) override;
    void result(const Claim& claim, Verdict verdict, const std::vector<std::string>& changed,
                const std::vector<std::string>& failed, Clock end) override;
    Report report() override;
    // Calls made by `work` become savepoints of this transaction. If `work` throws, all of them
    // are undone; if it catches the error of one call, only that call is undone.
    void together(const std::function<void()>& work) override {
        Transaction tx(*this);
        work();
        tx.commit();
    }
    std::vector<UnitRecord> units() override;

private:
    // Rolled back unless committed: an error or a crash leaves the journal as it was. Inside
    // another (calls run together) it is a savepoint of that one, undone alone.
    class Transaction {
    public:
        explicit Transaction(SqlJournal& j) : j_(j), depth_(j.depth_) {
            if (depth_ == 0) {
                j_.db_->begin();
            } else {
                j_.run("SAVEPOINT " + name());
            }
            // Raised only after BEGIN or SAVEPOINT succeeded: if either throws, no destructor runs
            // that could lower it again.
            ++j_.depth_;
        }
        ~Transaction() {
            if (done_) {
                return;
            }
            --j_.depth_;
            if (depth_ == 0) {
                j_.db_->rollback();
                return;
            }
            try {
                // Rolling back to a savepoint leaves it defined, so it is released as well.
                j_.run("ROLLBACK TO SAVEPOINT " + name());
                j_.run("RELEASE SAVEPOINT " + name());
            } catch (const JournalError&) {
                // The enclosing transaction fails at its commit then.
            }
        }
        Transaction(const Transaction&) = delete;
        Transaction& operator=(const Transaction&) = delete;
        void commit() {
            if (depth_ == 0) {
                j_.db_->commit();
            } else {
                j_.run("RELEASE SAVEPOINT " + name());
            }
            // Not reached when the commit throws; done_ then stays false and the destructor rolls
            // back and lowers the depth instead.
            --j_.depth_;
            done_ = true;
        }

    private:
        std::string name() const { return "call" + std::to_string(depth_); }

        SqlJournal& j_;
        int depth_;
        bool done_ = false;
    };

    sql::Result run(std::string_view text, const std::vector<Value>& params = {}) {
        return db_->run(text, params);
    }
    [[noreturn]] void fail(const std::string& why) const {
        throw JournalError(db_->where() + ": " + why);
    }
    void migrate();
    int storedVersion();
    std::optional<int64_t> nextFree(const std::string& address, const ClaimRequest& request);
    void markClaimed(int64_t unit, const Station& station, const ModemAddress& modem, Clock now);
    UnitValues valuesOf(int64_t unit);
    Claim claimed(Claim::Outcome outcome, int64_t unit, const Station& station,
                  const ModemAddress& modem) {
        // Read back from the row because markClaimed() leaves write_began alone: a modem that gets
        // its unit again is told that an earlier write had begun.
        const bool written =
            !run("SELECT id FROM units WHERE id = ? AND write_began IS NOT NULL", {unit})
                 .rows.empty();
        return Claim{outcome, unit, valuesOf(unit), station, modem.address, modem.port, written};
    }
    std::vector<Value> held(const Claim& claim) const {
        return {claim.unit, claim.address, claim.station.name, claim.station.version, claim.port};
    }
    void setAsideRunOut(const ClaimRequest& request);
    std::string whyNotHeld(const Claim& claim);

    std::unique_ptr<sql::Connection> db_;
    int depth_ = 0; // transactions open, the outermost first
};

// Tells an empty database, version 0 with every step still to run, from one that holds other
// tables, which is refused so that the journal is not mixed into it.
int SqlJournal::storedVersion() {
    const std::vector<std::string> tables = db_->tables();
    if (std::find(tables.begin(), tables.end(), "schema_version") == tables.end()) {
        if (!tables.empty()) {
            fail("not a production journal (a database of other tables); name a new file or "
                 "database, or an existing journal");
        }
        return 0;
    }
    const sql::Result version = run("SELECT version FROM schema_version");
    if (version.rows.empty()) {
        fail("the journal's version record is missing");
    }
    return static_cast<int>(version.rows.front().integer(0));
}

void SqlJournal::migrate() {
    Transaction tx(*this);
    // The version is read only under the lock; otherwise two stations starting together on an
    // empty database could both read 0 and both create the tables.
    db_->lockJournal();
    const int version = storedVersion();
    if (version > schemaVersion()) {
        fail("journal of version " + std::to_string(version) +
             ", newer than this program's version " + std::to_string(schemaVersion()) +
             "; use the newer program that wrote it, or a new journal");
    }
    const auto steps = schemaSteps();
    // A journal of version 1 with three steps runs steps[1] and records 2, then runs steps[2] and
    // records 3. steps[0] itself creates the version row that the UPDATE changes. One transaction
    // covers all steps, so a failing one leaves the old version in place.
    for (int v = version; v < schemaVersion(); ++v) {
        db_->script(steps[static_cast<size_t>(v)]);
        run("UPDATE schema_version SET version = ?", {int64_t{v + 1}});
    }
    tx.commit();
}

void SqlJournal::loadUnits(const std::vector<UnitValues>& units) {
    if (units.empty()) {
        fail("no units to load");
    }
    Transaction tx(*this);
    // Held across the count and the inserts, so two stations cannot both find the journal empty
    // and load it twice.
    db_->lockJournal();
    const int64_t held = run("SELECT COUNT(*) FROM units").rows.front().integer(0);
    if (held != 0) {
        fail("already holds " + std::to_string(held) +
             " units; a journal is loaded once (use a new journal for a new run)");
    }
    int64_t id = 0;
    for (const UnitValues& u : units) {
        // The address is '' and not NULL because nextFree() tests `address <> ?`, which is never
        // true for NULL: the unit would not be offered to any modem that has an address.
        run("INSERT INTO units (id, state, address) VALUES (?, 'free', '')", {++id});
        for (const auto& [key, text] : u) {
            run("INSERT INTO unit_values (unit_id, setting, value) VALUES (?, ?, ?)",
                {id, key, text});
        }
    }
    tx.commit();
}

void SqlJournal::markClaimed(int64_t unit, const Station& station, const ModemAddress& modem,
                             Clock now) {
    // Setting `started` anew renews the lease, and the outcome of an earlier attempt is cleared.
    // write_began is deliberately absent, since a begun write has to stay on record.
    run("UPDATE units SET state = 'claimed', station = ?, tool_version = ?, address = ?, "
        "port = ?, adapter = ?, started = ?, ended = NULL, changed = NULL, failed = NULL "
        "WHERE id = ?",
        {station.name, station.version, modem.address, modem.port, modem.adapter, isoTime(now),
         unit});
}

UnitValues SqlJournal::valuesOf(int64_t unit) {
    UnitValues values;
    for (const sql::Row& row :
         run("SELECT setting, value FROM unit_values WHERE unit_id = ?", {unit}).rows) {
        values[row.text(0)] = row.text(1);
    }
    return values;
}

// A claim whose write began and whose lease ran out is set aside: its station died or lost the
// journal mid-write, so its module may carry the unit. Rows another station holds right now are
// left for a later look.
void SqlJournal::setAsideRunOut(const ClaimRequest& request) {
    // With a lease of 30 minutes, a look at 12:00 sets aside claims started at 11:30 or earlier;
    // the ISO text compares as the times do. nextFree() does not offer an abandoned unit, but
    // claim() still finds it by address for the same modem.
    run("UPDATE units SET state = 'abandoned' WHERE id IN (SELECT id FROM units WHERE state = "
        "'claimed' AND write_began IS NOT NULL AND started <= ?" +
            std::string(db_->lockRows(true)) + ")",
        {isoTime(request.now - request.lease)});
}

// The first unit free for `address` (never its own, which it asked to replace), or one whose
// lease ran out. A row another station is taking at this moment is passed over; when that left
// nothing although units are free, they are asked for again.
std::optional<int64_t> SqlJournal::nextFree(const std::string& address,
                                            const ClaimRequest& request) {
    setAsideRunOut(request);
    const std::string candidates =
        "FROM units WHERE (state = 'free' OR (state = 'claimed' AND started <= ? AND "
        "write_began IS NULL)) AND (? = '' OR address <> ?)";
    const std::vector<Value> params{isoTime(request.now - request.lease), address, address};
    const std::string take =
        "SELECT id " + candidates + " ORDER BY id LIMIT 1" + std::string(db_->lockRows(true));
    for (int attempt = 0; attempt < 100; ++attempt) {
        const sql::Result next = run(take, params);
        if (!next.rows.empty()) {
            return next.rows.front().integer(0);
        }
        // No row but a count above 0 means that others held the candidates locked or that one came
        // free in between, so the query is repeated, up to 100 times. A count of 0 means there is
        // nothing to give.
        if (run("SELECT COUNT(*) " + candidates, params).rows.front().integer(0) == 0) {
            return std::nullopt;
        }
    }
    fail("busy: other stations kept every free unit locked; try again");
}

Claim SqlJournal::claim(const Station& station, const ModemAddress& modem,
                        const ClaimRequest& request) {
    Transaction tx(*this);
    Claim out{};
    // A modem without an address cannot be recognised, and one that asks for a new unit must not
    // get its old one back, so both go straight to nextFree().
    if (!modem.address.empty() && !request.newUnit) {
        // Its unfinished unit first (the newest), else the unit it was done with.
        int64_t done = 0;
        int64_t open = 0;
        for (const sql::Row& row : run("SELECT id, state FROM units WHERE address = ? AND state "
                                       "<> 'free' ORDER BY id DESC" +
                                           std::string(db_->lockRows(false)),
                                       {modem.address})
                                       .rows) {
            // Rows come highest id first and a slot keeps the first id it gets. With 9 done, 7
            // failed and 4 claimed, done = 9 and open = 7, so the modem gets unit 7 again. Failed
            // and abandoned units count as open, just as claimed ones do.
            int64_t& slot = row.text(1) == "done" ? done : open;
            slot = slot != 0 ? slot : row.integer(0);
        }
        if (open != 0) {
            markClaimed(open, station, modem, request.now);
            out = claimed(Claim::Again, open, station, modem);
        } else if (done != 0) {
            // No markClaimed() here: the finished unit keeps its recorded station, times and
            // result.
            out = claimed(Claim::AlreadyDone, done, station, modem);
        }
    }
    if (out.unit == 0) {
        if (const auto unit = nextFree(modem.address, request)) {
            markClaimed(*unit, station, modem, request.now);
            out = claimed(Claim::New, *unit, station, modem);
        }
    }
    // When no new unit was found, out.unit is still 0 and the modem keeps the claims it has.
    if (request.newUnit && !modem.address.empty() && out.unit != 0) {
        // The modem's unused claim goes back for others; one it was written with stays with it.
        run("UPDATE units SET state = 'abandoned' WHERE address = ? AND state = 'claimed' AND "
            "id <> ? AND write_began IS NOT NULL",
            {modem.address, out.unit});
        // Must come after the UPDATE above. This one frees whatever claims the modem has left and
        // clears write_began, so in the other order a unit that was being written could go to
        // another modem.
        run(std::string("UPDATE units SET ") + kFreed +
                " WHERE address = ? AND state = 'claimed' AND id <> ?",
            {modem.address, out.unit});
    }
    tx.commit();
    return out;
}

void SqlJournal::release(const Claim& claim) {
    Transaction tx(*this);
    // A claim that is no longer held matches no row, and that passes silently here, unlike in
    // beginWrite() and result().
    run(std::string("UPDATE units SET ") + (claim.writtenBefore ? "state = 'abandoned'" : kFreed) +
            " WHERE " + heldIn("'claimed'"),
        held(claim));
    tx.commit();
}

void SqlJournal::beginWrite(const Claim& claim, Clock now) {
    Transaction tx(*this);
    std::vector<Value> params = held(claim);
    params.insert(params.begin(), isoTime(now));
    // Checking the claim and marking the write are one statement, so nobody can take the unit in
    // between. The throw leaves the transaction to be rolled back.
    if (run("UPDATE units SET write_began = ? WHERE " + heldIn("'claimed'"), params).changed == 0) {
        fail(whyNotHeld(claim) + "; nothing was written");
    }
    tx.commit();
}

// What became of a claim its port no longer holds, as the journal knows it.
std::string SqlJournal::whyNotHeld(const Claim& claim) {
    const std::string unit = "unit " + std::to_string(claim.unit);
    const sql::Result now = run("SELECT state, COALESCE(station, ''), COALESCE(tool_version, ''), "
                                "COALESCE(address, ''), COALESCE(port, '') FROM units WHERE id = ?",
                                {claim.unit});
    if (now.rows.empty()) {
        return "the journal has no " + unit;
    }
    const sql::Row& row = now.rows.front();
    const std::string state = row.text(0);
    const Station holder{row.text(1), row.text(2)};
    const std::string address = row.text(3);
    const std::string at = address.empty() ? "" : " on " + address;
    const std::string prefix = unit + " is no longer this port's claim: ";
    if (state == "done") {
        return prefix + "the unit is done" + at + " (station " + holder.name + ")";
    }
    if (state == "free") {
        return prefix + "its lease ran out and it was given back";
    }
    if (state == "abandoned") {
        return prefix + "it was set aside after a write began" + at;
    }
    if (state == "failed") {
        return prefix + "station " + holder.name + " recorded it failed" + at;
    }
    // The caller's UPDATE found no match on unit, station, version, address and port. With the row
    // claimed and station and address equal, only the port can differ.
    if (holder == claim.station && address == claim.address) {
        return prefix + "another port of this station holds it (" + row.text(4) + ")";
    }
    if (address == claim.address) {
        return prefix + "station " + holder.name + " claimed it again for the same modem";
    }
    return prefix + "its lease ran out and " +
           (holder == claim.station ? std::string("this station") : "station " + holder.name) +
           " took it for " + address;
}

void SqlJournal::result(const Claim& claim, Verdict verdict,
                        const std::vector<std::string>& changed,
                        const std::vector<std::string>& failed, Clock end) {
    Transaction tx(*this);
    // A claim set aside while its station was slow is still this port's to finish.
    std::vector<Value> params{std::string(verdict == Verdict::Done ? "done" : "failed"),
                              isoTime(end), joined(changed), joined(failed)};
    for (Value& v : held(claim)) {
        params.push_back(std::move(v));
    }
    // A unit already done or failed does not match, so a second result for the same claim is
    // refused; a failed unit takes a new one only after claim() has made it claimed again.
    if (run("UPDATE units SET state = ?, ended = ?, changed = ?, failed = ? WHERE " +
                heldIn("'claimed', 'abandoned'"),
            params)
            .changed == 0) {
        fail(whyNotHeld(claim) + "; this result is not recorded");
    }
    tx.commit();
}

// An absent time leaves its bound alone, and an unset bound takes the first time offered. A span
// from 09:00 to 10:00 widened with 08:30 and no end becomes 08:30 to 10:00.
void widen(Span& span, const std::optional<Clock>& first, const std::optional<Clock>& last) {
    if (first && (!span.first || *first < *span.first)) {
        span.first = first;
    }
    if (last && (!span.last || *last > *span.last)) {
        span.last = last;
    }
}

Report SqlJournal::report() {
    Transaction tx(*this);
    Report out;
    const sql::Result rows =
        run("SELECT state, COALESCE(station, ''), COALESCE(tool_version, ''), COUNT(*), "
            "MIN(started), MAX(ended) FROM units GROUP BY state, station, tool_version");
    tx.commit();
    for (const sql::Row& row : rows.rows) {
        const std::string state = row.text(0);
        const int64_t n = row.integer(3);
        // Picks one counter to be raised both in the total and for the station. A state not named
        // here, such as 'free', counts as left.
        int64_t Counts::*field = state == "done"        ? &Counts::done
                                 : state == "failed"    ? &Counts::failed
                                 : state == "claimed"   ? &Counts::claimed
                                 : state == "abandoned" ? &Counts::setAside
                                                        : &Counts::left;
        out.total.*field += n;
        if (field == &Counts::left) {
            continue;
        }
        const Station station{row.text(1), row.text(2)};
        // The query gives a station one row per state, so these are merged: a row of 5 done and a
        // row of 2 failed end up in one entry.
        auto at = std::find_if(out.stations.begin(), out.stations.end(),
                               [&](const StationReport& s) { return s.station == station; });
        if (at == out.stations.end()) {
            at = out.stations.insert(out.stations.end(), StationReport{station, {}, {}});
        }
        at->counts.*field += n;
        widen(at->span, timeOf(row.maybe(4)), timeOf(row.maybe(5)));
        widen(out.span, timeOf(row.maybe(4)), timeOf(row.maybe(5)));
    }
    // GROUP BY promises no order, so sorting keeps the report the same from one call to the next.
    std::sort(out.stations.begin(), out.stations.end(), [](const auto& a, const auto& b) {
        return std::tie(a.station.name, a.station.version) <
               std::tie(b.station.name, b.station.version);
    });
    return out;
}

std::vector<UnitRecord> SqlJournal::units() {
    Transaction tx(*this);
    const sql::Result rows =
        run("SELECT id, state, station, tool_version, address, port, adapter, started, ended, "
            "changed, failed, write_began FROM units ORDER BY id");
    const sql::Result values =
        run("SELECT unit_id, setting, value FROM unit_values ORDER BY unit_id, setting");
    tx.commit();
    std::vector<UnitRecord> out;
    out.reserve(rows.rows.size());
    for (const sql::Row& row : rows.rows) {
        UnitRecord u;
        u.unit = row.integer(0);
        u.state = row.text(1);
        u.station = {row.text(2), row.text(3)};
        u.modem = {row.text(4), row.text(5), row.text(6)};
        u.started = timeOf(row.maybe(7));
        u.ended = timeOf(row.maybe(8));
        u.changed = split(row.text(9));
        u.failed = split(row.text(10));
        u.writeBegan = timeOf(row.maybe(11));
        out.push_back(std::move(u));
    }
    // Both lists are ordered by unit, so one pass matches them.
    auto unit = out.begin();
    // With units 1, 2 and 3 and values for 1 and 3 only, the iterator steps over 2, whose values
    // stay empty. It never moves back, which is why both queries must sort by unit.
    for (const sql::Row& row : values.rows) {
        const int64_t id = row.integer(0);
        while (unit != out.end() && unit->unit < id) {
            ++unit;
        }
        if (unit != out.end() && unit->unit == id) {
            unit->values[row.text(1)] = row.text(2);
        }
    }
    return out;
}

} // namespace

std::unique_ptr<Journal> sqlJournal(std::unique_ptr<sql::Connection> db) {
    return std::make_unique<SqlJournal>(std::move(db));
}

} // namespace production
