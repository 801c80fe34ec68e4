// The production journal in an SQLite file and on a PostgreSQL server: claims, results, leases,
// a crash between the two, stations at once, and journals of other versions.

#include "production/journal_open.h"
#include "production/journal_schema.h"
#include "production/shared_journal.h"
#include "tests/support/postgres_server.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <future>
#include <set>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace production;
using namespace std::chrono_literals;

const Clock kStart = *parseIsoTime("2026-12-16T09:00:00Z");
const Station kA{"bench-a", "0.1"};
const Station kB{"bench-b", "0.1"};

ModemAddress modem(const std::string& address, const std::string& port = "/dev/ttyUSB0") {
    return {address, port, "0403:6001 FT232R A10K"};
}

ClaimRequest at(Clock t, bool newUnit = false) {
    return ClaimRequest{t, 600s, newUnit};
}

// The first row `sql` gives in the file at `path`, every column as text.
std::vector<std::string> firstRow(const std::string& path, const char* sql) {
    std::vector<std::string> row;
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    if (sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        for (int i = 0; i < sqlite3_column_count(s); ++i) {
            const auto* text = sqlite3_column_text(s, i);
            row.emplace_back(text ? reinterpret_cast<const char*>(text) : "(null)");
        }
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return row;
}

class JournalBase : public testing::Test {
protected:
    std::string path() const { return (dir_.path() / "run.journal").string(); }
    virtual std::string where() const { return path(); }
    std::unique_ptr<Journal> open() { return openJournal(where()); }
    std::unique_ptr<Journal> loaded(int units) {
        auto j = open();
        std::vector<UnitValues> values;
        for (int i = 1; i <= units; ++i) {
            values.push_back(
                {{"name", "VT-" + std::to_string(i)}, {"pin", "000" + std::to_string(i)}});
        }
        j->loadUnits(values);
        return j;
    }

    TempDir dir_;
};

using SqliteJournalTest = JournalBase;

// The same behaviour from both databases.
class JournalTest : public JournalBase, public testing::WithParamInterface<std::string> {
protected:
    void SetUp() override {
        if (GetParam() == "postgresql") {
            pgtest::Server& server = pgtest::sharedServer();
            if (!server.running()) {
                GTEST_SKIP() << server.skipReason();
            }
            static int made = 0;
            url_ = server.newDatabase("journal_" + std::to_string(++made));
        }
    }
    std::string where() const override { return url_.empty() ? path() : url_; }

    std::string url_;
};

TEST_P(JournalTest, ClaimsInOrderRecordsResultsAndCounts) {
    auto j = loaded(3);
    const Claim first = j->claim(kA, modem("001122334455"), at(kStart));
    EXPECT_EQ(first.outcome, Claim::New);
    EXPECT_EQ(first.unit, 1);
    EXPECT_EQ(first.values, (UnitValues{{"name", "VT-1"}, {"pin", "0001"}}));
    const Claim second = j->claim(kB, modem("00112233445A"), at(kStart));
    EXPECT_EQ(second.unit, 2);

    j->result(first, Verdict::Done, {"name", "pin"}, {}, kStart + 20s);
    j->result(second, Verdict::Failed, {"name"}, {"pin"}, kStart + 30s);
    const Report r = j->report();
    EXPECT_EQ(r.total, (Counts{1, 1, 1, 0}));
    ASSERT_EQ(r.stations.size(), 2u);
    EXPECT_EQ(r.stations[0].station, kA);
    EXPECT_EQ(r.stations[0].counts, (Counts{1, 0, 0, 0}));
    EXPECT_EQ(r.stations[1].counts, (Counts{0, 1, 0, 0}));

    // A result twice is refused: the unit is no longer claimed.
    EXPECT_THROW(j->result(first, Verdict::Failed, {}, {}, kStart + 40s), JournalError);

    // Everything survives closing the file.
    j.reset();
    EXPECT_EQ(open()->report().total, (Counts{1, 1, 1, 0}));
}

TEST_F(SqliteJournalTest, RecordsTheClaimAsPlainText) {
    auto j = loaded(1);
    j->claim(kA, modem("001122334455", "/dev/ttyUSB3"), at(kStart));
    j.reset();
    EXPECT_EQ(firstRow(path(), "SELECT state, station, tool_version, port, adapter, started "
                               "FROM units WHERE id = 1"),
              (std::vector<std::string>{"claimed", "bench-a", "0.1", "/dev/ttyUSB3",
                                        "0403:6001 FT232R A10K", "2026-12-16T09:00:00Z"}));
}

TEST_P(JournalTest, StationsSharingTheFileNeverGetTheSameUnit) {
    auto a = loaded(4);
    auto b = open();
    std::vector<int64_t> units;
    for (int i = 0; i < 2; ++i) {
        units.push_back(a->claim(kA, modem("00000000000" + std::to_string(i)), at(kStart)).unit);
        units.push_back(b->claim(kB, modem("10000000000" + std::to_string(i)), at(kStart)).unit);
    }
    EXPECT_EQ(units, (std::vector<int64_t>{1, 2, 3, 4}));
    EXPECT_EQ(a->claim(kA, modem("AABBCCDDEEFF"), at(kStart)).outcome, Claim::NoneLeft);
    EXPECT_EQ(b->report().total, (Counts{0, 0, 0, 4}));
}

TEST_P(JournalTest, TheSameModemAgainGetsItsOwnUnit) {
    auto j = loaded(3);
    const Claim first = j->claim(kA, modem("001122334455"), at(kStart));
    // Unplugged and put on another station: the same unit, now that station's.
    const Claim again = j->claim(kB, modem("001122334455", "/dev/ttyUSB1"), at(kStart + 5s));
    EXPECT_EQ(again.outcome, Claim::Again);
    EXPECT_EQ(again.unit, first.unit);
    EXPECT_EQ(again.values, first.values);
    EXPECT_THROW(j->result(first, Verdict::Done, {}, {}, kStart + 9s), JournalError);
    j->result(again, Verdict::Failed, {}, {"name"}, kStart + 9s);

    // A failed unit stays with its modem: tried again on it, never given to another.
    EXPECT_EQ(j->claim(kA, modem("001122334455"), at(kStart + 20s)).unit, first.unit);
    EXPECT_EQ(j->claim(kA, modem("AABBCCDDEEFF"), at(kStart + 21s)).unit, 2);

    // Asked for a new unit: the modem's unfinished claim goes back for others.
    const Claim fresh = j->claim(kA, modem("001122334455"), at(kStart + 30s, true));
    EXPECT_EQ(fresh.outcome, Claim::New);
    EXPECT_EQ(fresh.unit, 3);
    EXPECT_EQ(j->claim(kB, modem("0A0B0C0D0E0F"), at(kStart + 31s)).unit, first.unit);
}

TEST_P(JournalTest, ADoneUnitIsNeverReissued) {
    auto j = loaded(2);
    const Claim first = j->claim(kA, modem("001122334455"), at(kStart));
    j->result(first, Verdict::Done, {"name"}, {}, kStart + 10s);

    const Claim same = j->claim(kA, modem("001122334455"), at(kStart + 1h));
    EXPECT_EQ(same.outcome, Claim::AlreadyDone);
    EXPECT_EQ(same.unit, first.unit);
    EXPECT_THROW(j->result(same, Verdict::Done, {}, {}, kStart + 1h), JournalError);
    j->release(same); // nothing to give back
    EXPECT_EQ(j->report().total, (Counts{1, 0, 1, 0}));

    const Claim other = j->claim(kB, modem("AABBCCDDEEFF"), at(kStart + 1h));
    EXPECT_EQ(other.unit, 2);
    j->result(other, Verdict::Done, {}, {}, kStart + 1h);
    EXPECT_EQ(j->claim(kB, modem("0A0B0C0D0E0F"), at(kStart + 2h)).outcome, Claim::NoneLeft);
    EXPECT_EQ(j->claim(kA, modem("001122334455"), at(kStart + 2h, true)).outcome, Claim::NoneLeft);
}

TEST_P(JournalTest, AReleasedUnitIsTheNextOneClaimed) {
    auto j = loaded(2);
    const Claim c = j->claim(kA, modem("001122334455"), at(kStart));
    j->release(c);
    EXPECT_EQ(j->report().total, (Counts{0, 0, 2, 0}));
    const Claim next = j->claim(kB, modem("AABBCCDDEEFF"), at(kStart + 1s));
    EXPECT_EQ(next.outcome, Claim::New);
    EXPECT_EQ(next.unit, c.unit);
}

TEST_P(JournalTest, AClaimPastItsLeaseMayBeTakenByAnotherStation) {
    auto j = loaded(2);
    const Claim stale = j->claim(kA, modem("001122334455"), at(kStart));
    j->result(j->claim(kA, modem("AABBCCDDEEFF"), at(kStart)), Verdict::Done, {}, {}, kStart + 1s);
    EXPECT_EQ(j->claim(kB, modem("0A0B0C0D0E0F"), at(kStart + 599s)).outcome, Claim::NoneLeft);

    const Claim taken = j->claim(kB, modem("0A0B0C0D0E0F"), at(kStart + 600s));
    EXPECT_EQ(taken.outcome, Claim::New);
    EXPECT_EQ(taken.unit, stale.unit);
    // The first station's late result would write over the other's claim.
    EXPECT_THROW(j->result(stale, Verdict::Done, {}, {}, kStart + 700s), JournalError);
    j->result(taken, Verdict::Done, {}, {}, kStart + 700s);
    const Report r = j->report();
    EXPECT_EQ(r.total, (Counts{2, 0, 0, 0}));
}

TEST_P(JournalTest, AStationKilledBetweenClaimAndResultLeavesTheUnitClaimed) {
    loaded(2).reset();
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        auto j = open();
        j->claim(kA, modem("001122334455"), at(kStart));
        raise(SIGKILL); // no destructor, no close: as an unplugged station
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

    auto j = open();
    const Report r = j->report();
    EXPECT_EQ(r.total, (Counts{0, 0, 1, 1}));
    ASSERT_EQ(r.stations.size(), 1u);
    EXPECT_EQ(r.stations[0].station, kA);
    EXPECT_EQ(j->claim(kB, modem("AABBCCDDEEFF"), at(kStart + 10s)).unit, 2);
    const Claim after = j->claim(kB, modem("0A0B0C0D0E0F"), at(kStart + 10min));
    EXPECT_EQ(after.outcome, Claim::New);
    EXPECT_EQ(after.unit, 1);
}

// A unit whose write may have begun is never given to another modem: its station died mid-write,
// so the module it was writing may carry it.
TEST_P(JournalTest, AUnitWhoseWriteBeganIsSetAsideNotReissued) {
    auto j = loaded(3);
    const Claim written = j->claim(kA, modem("001122334455"), at(kStart));
    j->beginWrite(written, kStart + 1s);
    const Claim idle = j->claim(kA, modem("AABBCCDDEEFF"), at(kStart));
    // Both stations die here. After the lease the idle claim is reissued, the written one not.
    const Claim next = j->claim(kB, modem("0A0B0C0D0E0F"), at(kStart + 10min));
    EXPECT_EQ(next.unit, idle.unit);
    EXPECT_EQ(j->claim(kB, modem("0A0B0C0D0E10"), at(kStart + 10min)).unit, 3);
    EXPECT_EQ(j->claim(kB, modem("0A0B0C0D0E11"), at(kStart + 10min)).outcome, Claim::NoneLeft);
    EXPECT_EQ(j->report().total, (Counts{0, 0, 0, 2, 1}));
    const UnitRecord aside = j->units()[0];
    EXPECT_EQ(aside.state, "abandoned");
    EXPECT_EQ(aside.modem.address, "001122334455");
    EXPECT_EQ(aside.writeBegan, kStart + 1s);

    // The same module plugged again gets it back; given back unwritten, it stays set aside.
    const Claim back = j->claim(kB, modem("001122334455", "/dev/ttyUSB4"), at(kStart + 11min));
    EXPECT_EQ(back.outcome, Claim::Again);
    EXPECT_EQ(back.unit, written.unit);
    EXPECT_TRUE(back.writtenBefore);
    j->release(back);
    EXPECT_EQ(j->report().total.setAside, 1);
    const Claim finish = j->claim(kB, modem("001122334455", "/dev/ttyUSB4"), at(kStart + 12min));
    j->beginWrite(finish, kStart + 12min);
    j->result(finish, Verdict::Done, {"name"}, {}, kStart + 13min);
    EXPECT_EQ(j->report().total, (Counts{1, 0, 0, 2, 0}));
}

TEST_P(JournalTest, ANewUnitLeavesTheOneAModemWasWrittenWithSetAside) {
    auto j = loaded(2);
    const Claim c = j->claim(kA, modem("001122334455"), at(kStart));
    j->beginWrite(c, kStart);
    EXPECT_EQ(j->claim(kA, modem("001122334455"), at(kStart + 1min, true)).unit, 2);
    EXPECT_EQ(j->report().total, (Counts{0, 0, 0, 1, 1}));
}

// A station whose lease ran out while it wrote still records how its write ended.
TEST_P(JournalTest, ASlowStationStillRecordsTheUnitItWasSetAsideFrom) {
    auto j = loaded(1);
    const Claim slow = j->claim(kA, modem("001122334455"), at(kStart));
    j->beginWrite(slow, kStart);
    EXPECT_EQ(j->claim(kB, modem("AABBCCDDEEFF"), at(kStart + 11min)).outcome, Claim::NoneLeft);
    EXPECT_EQ(j->report().total.setAside, 1);
    j->result(slow, Verdict::Done, {"name"}, {}, kStart + 12min);
    EXPECT_EQ(j->report().total, (Counts{1, 0, 0, 0, 0}));
}

// A claim its port no longer holds is refused, saying what happened to it.
TEST_P(JournalTest, ARefusedClaimSaysWhatBecameOfIt) {
    const auto refusal = [](const std::function<void()>& call) {
        try {
            call();
        } catch (const JournalError& e) {
            return std::string(e.what());
        }
        return std::string("(taken)");
    };
    const auto has = [](const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    };
    auto j = loaded(4);
    const Claim done = j->claim(kA, modem("001122334455"), at(kStart));
    j->result(done, Verdict::Done, {}, {}, kStart + 1s);
    const std::string twice = refusal([&] { j->result(done, Verdict::Done, {}, {}, kStart + 2s); });
    EXPECT_TRUE(has(twice, "unit 1 is no longer this port's claim: the unit is done on "
                           "001122334455 (station bench-a); this result is not recorded"))
        << twice;

    // The same address claimed again from another port of this station.
    const Claim first = j->claim(kA, modem("AABBCCDDEEFF", "/dev/ttyUSB0"), at(kStart));
    const Claim second = j->claim(kA, modem("AABBCCDDEEFF", "/dev/ttyUSB1"), at(kStart));
    const std::string port = refusal([&] { j->beginWrite(first, kStart); });
    EXPECT_TRUE(has(port, "another port of this station holds it (/dev/ttyUSB1)")) << port;
    j->result(second, Verdict::Done, {}, {}, kStart + 1s);

    const Claim stale = j->claim(kA, modem("0A0B0C0D0E0F"), at(kStart));
    j->claim(kB, modem("0A0B0C0D0E10"), at(kStart + 10min));
    const std::string taken = refusal([&] { j->beginWrite(stale, kStart + 11min); });
    EXPECT_TRUE(has(taken, "its lease ran out and station bench-b took it for 0A0B0C0D0E10"))
        << taken;

    const Claim back = j->claim(kA, modem("0A0B0C0D0E11"), at(kStart + 11min));
    j->release(back);
    const std::string given = refusal([&] { j->result(back, Verdict::Done, {}, {}, kStart); });
    EXPECT_TRUE(has(given, "its lease ran out and it was given back")) << given;
}

// Writes a journal as the first version of the program did, with one unit done and one free.
void writeVersionOne(const std::string& path, int version) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    const std::string sql =
        "CREATE TABLE schema_version (version INTEGER NOT NULL);"
        "INSERT INTO schema_version (version) VALUES (" +
        std::to_string(version) +
        ");"
        "CREATE TABLE units (id INTEGER PRIMARY KEY, state VARCHAR(16) NOT NULL DEFAULT 'free',"
        " station VARCHAR(200), tool_version VARCHAR(64), address VARCHAR(64), port VARCHAR(400),"
        " adapter VARCHAR(400), started VARCHAR(32), ended VARCHAR(32));"
        "CREATE TABLE unit_values (unit_id INTEGER NOT NULL REFERENCES units (id),"
        " setting VARCHAR(32) NOT NULL, value VARCHAR(400) NOT NULL,"
        " PRIMARY KEY (unit_id, setting));"
        "INSERT INTO units VALUES (1, 'done', 'old', '0.0', '001122334455', 'COM3', 'x',"
        " '2026-01-01T00:00:00Z', '2026-01-01T00:01:00Z');"
        "INSERT INTO units (id, address) VALUES (2, '');"
        "INSERT INTO unit_values VALUES (1, 'name', 'OLD-1'), (2, 'name', 'OLD-2');";
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(SqliteJournalTest, AnOlderJournalIsUpgradedInPlace) {
    writeVersionOne(path(), 1);
    auto j = open();
    EXPECT_EQ(j->report().total, (Counts{1, 0, 1, 0}));
    EXPECT_EQ(j->claim(kA, modem("001122334455"), at(kStart)).outcome, Claim::AlreadyDone);
    const Claim c = j->claim(kA, modem("AABBCCDDEEFF"), at(kStart));
    EXPECT_EQ(c.values, (UnitValues{{"name", "OLD-2"}}));
    j->result(c, Verdict::Failed, {"name"}, {"pin", "bond"}, kStart + 5s);
    j.reset();

    EXPECT_EQ(firstRow(path(), "SELECT (SELECT version FROM schema_version), changed, failed "
                               "FROM units WHERE id = 2"),
              (std::vector<std::string>{std::to_string(schemaVersion()), "name", "pin,bond"}));
}

TEST_F(SqliteJournalTest, RefusesWhatItCannotKeep) {
    const std::string newer = (dir_.path() / "newer.journal").string();
    writeVersionOne(newer, schemaVersion() + 5);
    try {
        openSqliteJournal(newer);
        FAIL() << "a newer journal was opened";
    } catch (const JournalError& e) {
        const std::string text = e.what();
        EXPECT_NE(text.find("version " + std::to_string(schemaVersion() + 5)), std::string::npos)
            << text;
        EXPECT_NE(text.find("version " + std::to_string(schemaVersion())), std::string::npos)
            << text;
    }

    const std::string other = (dir_.path() / "other.db").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(other.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (x INTEGER)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    EXPECT_THROW(openSqliteJournal(other), JournalError);

    auto j = loaded(1);
    EXPECT_THROW(j->loadUnits({{{"name", "again"}}}), JournalError);
    EXPECT_THROW(openSqliteJournal((dir_.path() / "empty.journal").string())->loadUnits({}),
                 JournalError);
}

TEST_P(JournalTest, ListsEveryUnitWithWhatHappenedToIt) {
    auto j = loaded(3);
    const Claim a = j->claim(kA, modem("001122334455", "/dev/ttyUSB3"), at(kStart));
    j->result(a, Verdict::Done, {"name", "pin"}, {}, kStart + 30s);
    const Claim b = j->claim(kB, modem("AABBCCDDEEFF"), at(kStart + 1h));
    j->result(b, Verdict::Failed, {"name"}, {"pin", "bond"}, kStart + 2h);

    const std::vector<UnitRecord> units = j->units();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units[0].state, "done");
    EXPECT_EQ(units[0].values, (UnitValues{{"name", "VT-1"}, {"pin", "0001"}}));
    EXPECT_EQ(units[0].station, kA);
    EXPECT_EQ(units[0].modem.port, "/dev/ttyUSB3");
    EXPECT_EQ(units[0].modem.adapter, "0403:6001 FT232R A10K");
    EXPECT_EQ(units[0].started, kStart);
    EXPECT_EQ(units[0].ended, kStart + 30s);
    EXPECT_EQ(units[0].changed, (std::vector<std::string>{"name", "pin"}));
    EXPECT_EQ(units[1].failed, (std::vector<std::string>{"pin", "bond"}));
    EXPECT_EQ(units[2].state, "free");
    EXPECT_FALSE(units[2].started);
    EXPECT_EQ(units[2].values.at("name"), "VT-3");

    // The rate per station comes from the span between its first claim and its last result.
    const Report r = j->report();
    EXPECT_EQ(r.span, (Span{kStart, kStart + 2h}));
    ASSERT_EQ(r.stations.size(), 2u);
    EXPECT_EQ(r.stations[0].span, (Span{kStart, kStart + 30s}));
    EXPECT_EQ(r.stations[1].span, (Span{kStart + 1h, kStart + 2h}));
}

TEST_P(JournalTest, StationsClaimingAtOnceNeverShareAUnit) {
    constexpr int kUnits = 60;
    loaded(kUnits).reset();
    std::vector<std::vector<int64_t>> taken(4);
    std::vector<std::thread> stations;
    for (size_t s = 0; s < taken.size(); ++s) {
        stations.emplace_back([&, s] {
            auto j = open();
            const Station station{"bench-" + std::to_string(s), "0.1"};
            for (int n = 0;; ++n) {
                const Claim c = j->claim(
                    station, modem(std::to_string(s) + "-" + std::to_string(n)), at(kStart));
                if (c.outcome == Claim::NoneLeft) {
                    return;
                }
                j->result(c, Verdict::Done, {}, {}, kStart + 1s);
                taken[s].push_back(c.unit);
            }
        });
    }
    for (std::thread& t : stations) {
        t.join();
    }
    std::multiset<int64_t> all;
    for (const auto& units : taken) {
        all.insert(units.begin(), units.end());
    }
    EXPECT_EQ(all.size(), size_t(kUnits));
    EXPECT_EQ(std::set<int64_t>(all.begin(), all.end()).size(), size_t(kUnits));
    EXPECT_EQ(open()->report().total, (Counts{kUnits, 0, 0, 0}));
}

// A station's port threads share one journal: calls that meet are written together, and a call
// the journal refuses fails alone.
TEST_P(JournalTest, CallsThatMeetAreWrittenTogetherAndFailAlone) {
    auto j = loaded(16);
    SharedJournal shared(*j);
    std::vector<Claim> claims(16);
    std::vector<std::thread> ports;
    for (size_t i = 0; i < claims.size(); ++i) {
        ports.emplace_back([&, i] {
            claims[i] = shared.with([&](Journal& journal) {
                return journal.claim(kA, modem("00000000000" + std::to_string(i)), at(kStart));
            });
            if (i % 4 == 0) {
                // Another station's claim: refused, and only this call learns of it.
                Claim other = claims[i];
                other.station = kB;
                EXPECT_THROW(shared.with([&](Journal& journal) {
                    journal.result(other, Verdict::Done, {}, {}, kStart + 1s);
                }),
                             JournalError);
            }
            shared.with([&](Journal& journal) {
                journal.result(claims[i], Verdict::Done, {"name"}, {}, kStart + 2s);
            });
        });
    }
    for (std::thread& t : ports) {
        t.join();
    }
    std::set<int64_t> units;
    for (const Claim& c : claims) {
        units.insert(c.unit);
    }
    EXPECT_EQ(units.size(), claims.size());
    EXPECT_EQ(open()->report().total, (Counts{16, 0, 0, 0}));
}

TEST_P(JournalTest, ARefusedCallInsideATransactionIsUndoneAlone) {
    auto j = loaded(3);
    Claim first;
    Claim second;
    j->together([&] {
        first = j->claim(kA, modem("001122334455"), at(kStart));
        Claim stranger = first;
        stranger.station = kB;
        EXPECT_THROW(j->result(stranger, Verdict::Done, {}, {}, kStart), JournalError);
        second = j->claim(kA, modem("AABBCCDDEEFF"), at(kStart));
        j->result(second, Verdict::Failed, {}, {"pin"}, kStart + 1s);
    });
    EXPECT_EQ(open()->report().total, (Counts{0, 1, 1, 1}));
    EXPECT_THROW(j->together([&] {
        j->result(first, Verdict::Done, {}, {}, kStart + 2s);
        throw JournalError("the commit never comes");
    }),
                 JournalError);
    EXPECT_EQ(open()->report().total, (Counts{0, 1, 1, 1}));
}

// A journal still being opened when the ports ask: they wait for it, or learn why it failed.
TEST(SharedJournalOpening, CallsWaitForTheJournalOrGetItsError) {
    std::promise<Journal*> failing;
    SharedJournal never(failing.get_future().share());
    failing.set_exception(std::make_exception_ptr(JournalError("run.journal: not opened")));
    EXPECT_THROW(never.with([](Journal& j) { return j.report(); }), JournalError);

    TempDir dir;
    const auto journal = openJournal((dir.path() / "late.journal").string());
    journal->loadUnits({{{"name", "A"}}});
    std::promise<Journal*> opening;
    SharedJournal later(opening.get_future().share());
    std::thread port([&] {
        EXPECT_EQ(later.with([](Journal& j) {
            return j.claim(kA, modem("001122334455"), at(kStart)).unit;
        }),
                  1);
    });
    opening.set_value(journal.get());
    port.join();
}

TEST(ServerJournal, GoesOnAfterTheServerRestarted) {
    pgtest::Server& server = pgtest::sharedServer();
    if (!server.running()) {
        GTEST_SKIP() << server.skipReason();
    }
    auto j = openJournal(server.newDatabase("restarted"));
    j->loadUnits({{{"name", "A"}}, {{"name", "B"}}});
    const Claim first = j->claim(kA, modem("001122334455"), at(kStart));
    server.restart();
    // The call that finds the connection gone reconnects; nothing recorded was lost.
    j->result(first, Verdict::Done, {"name"}, {}, kStart + 1s);
    EXPECT_EQ(j->claim(kA, modem("AABBCCDDEEFF"), at(kStart + 2s)).unit, 2);
    EXPECT_EQ(j->report().total, (Counts{1, 0, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Databases, JournalTest, testing::Values("sqlite", "postgresql"),
                         [](const auto& param) { return param.param; });

TEST(JournalTime, IsoTextRoundTripsAndRefusesOtherForms) {
    EXPECT_EQ(isoTime(*parseIsoTime("2024-02-29T23:59:59Z")), "2024-02-29T23:59:59Z");
    for (const char* bad : {"2023-02-29T00:00:00Z", "2024-01-01 00:00:00Z", "2024-01-01T24:00:00Z",
                            "2024-01-01T00:00:00+01"}) {
        EXPECT_FALSE(parseIsoTime(bad)) << bad;
    }
}

TEST(JournalWhere, APasswordIsNeverShown) {
    const std::pair<const char*, const char*> cases[] = {
        {"/srv/line/run.journal", "/srv/line/run.journal"},
        {"postgresql://line@db.example/run", "postgresql://line@db.example/run"},
        {"postgresql://line:s3cret@db.example:5433/run",
         "postgresql://line:***@db.example:5433/run"},
        {"postgres://line:p@ss:w@rd@db/run", "postgres://line:***@db/run"},
        {"postgresql://db/run?user=line&password=s3cret&sslmode=require",
         "postgresql://db/run?user=line&password=***&sslmode=require"},
    };
    for (const auto& [where, shown] : cases) {
        EXPECT_EQ(shownJournal(where), shown);
    }
    // Nor in what a failed connection says.
    try {
        openJournal("postgresql://line:s3cret@/run?host=/nonexistent-folder&password=s3cret");
        FAIL() << "a server was reached";
    } catch (const JournalError& e) {
        EXPECT_EQ(std::string(e.what()).find("s3cret"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("cannot be reached"), std::string::npos) << e.what();
    }
}

TEST(JournalSchema, EveryStepCanAlsoBeRunOnItsOwn) {
    // Each step is complete SQL; a step that depended on a later one would fail here.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const char* step : schemaSteps()) {
        EXPECT_EQ(sqlite3_exec(db, step, nullptr, nullptr, nullptr), SQLITE_OK) << step;
    }
    sqlite3_close(db);
}

} // namespace
