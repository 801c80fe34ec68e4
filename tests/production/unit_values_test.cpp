// The values a production run makes for its units, and the journal's report as people and
// programs read it.

#include "cli/produce_report.h"
#include "production/journal_open.h"
#include "production/unit_values.h"
#include "tests/cli/cli_outcome.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

namespace {

using namespace production;
using namespace std::chrono_literals;

// Checks two halves of a production run: making unit names and PINs, and reading the journal back
// as a table, CSV or JSON. The first half calls the name and unit makers directly, where a refusal
// comes back as text in the result and not as an exception. The second half has a fixture fill a
// journal file at fixed times, then runs the command line on that file, so expected dates and
// rates are exact. The journal has to be filled before the command runs, as both meet only through
// its path.
struct PatternCase {
    const char* pattern;
    int64_t n;
    const char* made;  // nullptr: refused
    const char* error; // part of the refusal
};

TEST(UnitNames, FollowThePatternOrSayWhatIsWrong) {
    // The width is a minimum, padded with zeros or spaces: 17 in {n:05} gives 00017, 7 in {n:3}
    // gives two spaces and a 7, and 123456 in {n:05} keeps all six digits. A zero with no width
    // after it is refused like an unknown placeholder.
    const PatternCase cases[] = {
        {"VT-{n:05}", 17, "VT-00017", nullptr},
        {"VT-{n:05}", 123456, "VT-123456", nullptr},
        {"{n}", 7, "7", nullptr},
        {"Box {n:3} of many", 7, "Box   7 of many", nullptr},
        {"VT-{n}-{n:02}", 3, "VT-3-03", nullptr},
        {"VT", 1, nullptr, "holds no {n}"},
        {"VT-{x}", 1, nullptr, "a brace starts {n}"},
        {"VT-{n:0}", 1, nullptr, "a brace starts {n}"},
        {"VT-{n", 1, nullptr, "a brace starts {n}"},
        {"VT-n}", 1, nullptr, "without its '{'"},
    };
    for (const PatternCase& c : cases) {
        const MadeName made = nameFromPattern(c.pattern, c.n);
        if (c.made != nullptr) {
            EXPECT_EQ(made.name, c.made) << c.pattern << ": " << made.error;
            EXPECT_EQ(made.error, "") << c.pattern;
        } else {
            // Only part of the refusal is compared, so its wording may grow around that part. An
            // accepted pattern fails here too, since its empty error cannot contain the text.
            EXPECT_NE(made.error.find(c.error), std::string::npos)
                << c.pattern << ": " << made.error;
        }
    }
}

TEST(UnitValues, AreMadeForEveryUnitAndCheckedAsTheTablesAre) {
    // With no table, the count and the pattern alone decide the units; the true asks for a PIN in
    // each.
    const auto made = makeUnits(nullptr, 200, {"VT-{n:05}", true});
    ASSERT_TRUE(std::holds_alternative<std::vector<UnitSettings>>(made));
    const auto& units = std::get<std::vector<UnitSettings>>(made);
    ASSERT_EQ(units.size(), 200u);
    std::set<std::string> pins;
    for (size_t i = 0; i < units.size(); ++i) {
        char name[32];
        // Numbering starts at 1 while the index starts at 0: units[0] is VT-00001 and units[199]
        // is VT-00200.
        std::snprintf(name, sizeof name, "VT-%05zu", i + 1);
        EXPECT_EQ(units[i].at("name"), name);
        // The match covers the whole string, so a PIN has to keep its leading zeros: 0042 passes,
        // 42 does not.
        EXPECT_TRUE(std::regex_match(units[i].at("pin"), std::regex("[0-9]{4}")))
            << units[i].at("pin");
        pins.insert(units[i].at("pin"));
    }
    EXPECT_GT(pins.size(), 100u); // 200 draws from 10000: repeats are few

    // A name the modem would not take is refused before anything is loaded.
    const auto tooLong = makeUnits(nullptr, 3, {std::string(28, 'A') + "{n:04}", false});
    // 28 letters and the four digits 0001 make 32 characters, so the very first unit is already
    // refused and the message names it.
    ASSERT_TRUE(std::holds_alternative<std::string>(tooLong));
    EXPECT_NE(std::get<std::string>(tooLong).find("unit 1 would be named"), std::string::npos)
        << std::get<std::string>(tooLong);
    const auto comma = makeUnits(nullptr, 1, {"a,{n}", false});
    EXPECT_TRUE(std::holds_alternative<std::string>(comma));
}

TEST(UnitValues, KeepTheTablesOwnColumns) {
    const auto table =
        std::get<UnitsTable>(parseUnits("u.csv", "name,role\nOne,master\nTwo,slave\n"));
    // The count of 0 does not limit anything here: the table's two rows give two units, and the
    // PIN is added beside their own columns.
    const auto made = makeUnits(&table, 0, {"", true});
    ASSERT_TRUE(std::holds_alternative<std::vector<UnitSettings>>(made));
    const auto& units = std::get<std::vector<UnitSettings>>(made);
    ASSERT_EQ(units.size(), 2u);
    EXPECT_EQ(units[1].at("name"), "Two");
    EXPECT_EQ(units[1].at("role"), "slave");
    EXPECT_EQ(units[1].at("pin").size(), 4u);
    // A pattern cannot override names the table already holds; asking for both is an error, not a
    // silent choice.
    const auto twice = makeUnits(&table, 0, {"VT-{n}", false});
    ASSERT_TRUE(std::holds_alternative<std::string>(twice));
    EXPECT_NE(std::get<std::string>(twice).find("has a name column"), std::string::npos);
}

// A journal worked on by two stations at known times.
class Reports : public testing::Test {
protected:
    void SetUp() override {
        auto j = openJournal(path());
        // Units are numbered from 1 in this order. The second name holds a comma and quotes, so
        // the CSV and JSON reports must escape it.
        j->loadUnits({{{"name", "VT-1"}, {"pin", "1111"}},
                      {{"name", "Two, \"B\""}, {"pin", "2222"}},
                      {{"name", "VT-3"}, {"pin", "3333"}},
                      {{"name", "VT-4"}, {"pin", "4444"}}});
        const Clock t0 = *parseIsoTime("2026-12-16T09:00:00Z");
        const Station a{"bench-a", "0.1"};
        const Station b{"bench-b", "0.2"};
        const auto claim = [&](const Station& s, const char* address, Clock t) {
            return j->claim(s, {address, "COM81", "simulated"}, {t, 600s, false});
        };
        // The inner claim runs first and its result is what gets closed. Unit 1 runs from 09:00 to
        // 09:10, and unit 2 below from 09:20 to 09:30.
        j->result(claim(a, "0011223344AA", t0), Verdict::Done, {"name", "pin"}, {}, t0 + 10min);
        j->result(claim(a, "0011223344BB", t0 + 20min), Verdict::Failed, {"name", "pin"}, {"pin"},
                  t0 + 30min);
        // Made last although dated 09:05, because units go out in the order of the calls: this one
        // gets unit 3. No result follows, so it stays claimed, and unit 4 stays free.
        claim(b, "0011223344CC", t0 + 5min);
    }
    std::string path() const { return (dir_.path() / "run.journal").string(); }

    TempDir dir_;
};

// The rate counts failed units as well as done ones: two units ended between 09:00 and 09:30,
// which is 4.0 per hour. A station with no ended unit shows a dash in the table and null in JSON.
TEST_F(Reports, SayTheSameInEachForm) {
    struct Form {
        const char* option;
        // A fragment of the output, not all of it; three rows check different parts of the same
        // JSON report.
        const char* expected;
    };
    const Form forms[] = {
        {nullptr,
         ": 4 units, 1 done, 1 failed, 1 claimed, 1 left\n"
         "station  version  done  failed  claimed  first                 last                  "
         "per hour\n"
         "bench-a  0.1         1       1        0  2026-12-16T09:00:00Z  2026-12-16T09:30:00Z  "
         "4.0\n"
         "bench-b  0.2         0       0        1  2026-12-16T09:05:00Z  -                     -\n"
         "total                1       1        1  2026-12-16T09:00:00Z  2026-12-16T09:30:00Z  "
         "4.0\n"},
        {"--csv",
         "unit,state,station,version,address,port,adapter,started,ended,changed,failed,name,pin\r\n"
         "1,done,bench-a,0.1,0011223344AA,COM81,simulated,2026-12-16T09:00:00Z,"
         "2026-12-16T09:10:00Z,name pin,,VT-1,1111\r\n"
         "2,failed,bench-a,0.1,0011223344BB,COM81,simulated,2026-12-16T09:20:00Z,"
         "2026-12-16T09:30:00Z,name pin,pin,\"Two, \"\"B\"\"\",2222\r\n"
         "3,claimed,bench-b,0.2,0011223344CC,COM81,simulated,2026-12-16T09:05:00Z,,,,VT-3,3333\r\n"
         "4,free,,,,,,,,,,VT-4,4444\r\n"},
        {"--json",
         R"({"unit":2,"state":"failed","station":"bench-a","version":"0.1",)"
         R"("address":"0011223344BB","port":"COM81","adapter":"simulated",)"
         R"("started":"2026-12-16T09:20:00Z","ended":"2026-12-16T09:30:00Z",)"
         R"("changed":["name","pin"],"failed":["pin"],"values":{"name":"Two, \"B\"","pin":"2222"}})"
         "\n"},
        {"--json",
         R"({"unit":4,"state":"free","station":null,"version":null,"address":null,"port":null,)"
         R"("adapter":null,"started":null,"ended":null,"changed":[],"failed":[],)"
         R"("values":{"name":"VT-4","pin":"4444"}})"
         "\n"},
        {"--json",
         R"(,"units":4,"done":1,"failed":1,"claimed":1,"set_aside":0,"left":1,)"
         R"("first":"2026-12-16T09:00:00Z",)"
         R"("last":"2026-12-16T09:30:00Z","rate_per_hour":4.0,"stations":[{"name":"bench-a",)"
         R"("version":"0.1","done":1,"failed":1,"claimed":0,"set_aside":0,)"
         R"("first":"2026-12-16T09:00:00Z",)"
         R"("last":"2026-12-16T09:30:00Z","rate_per_hour":4.0},{"name":"bench-b","version":"0.2",)"
         R"("done":0,"failed":0,"claimed":1,"set_aside":0,"first":"2026-12-16T09:05:00Z",)"
         R"("last":null,)"
         R"("rate_per_hour":null}]}})"
         "\n"},
    };
    for (const Form& f : forms) {
        std::vector<std::string> args{"produce", "--report", "--journal", path()};
        // The table is the form given without an option, and a null pointer must not be made into
        // a string.
        if (f.option != nullptr) {
            args.emplace_back(f.option);
        }
        const clitest::Outcome r = clitest::cli(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_TRUE(clitest::has(r.out, f.expected)) << (f.option ? f.option : "table") << "\n"
                                                     << r.out;
    }
}

TEST_F(Reports, ListTheUnitsSetAsideWithTheModuleThatMayCarryThem) {
    {
        auto j = openJournal(path());
        const Clock t = *parseIsoTime("2026-12-16T10:00:00Z");
        const Station b{"bench-b", "0.2"};
        // Unit 3 is handed out again, now on COM82, which is why the report names that port and
        // not the COM81 of the first claim.
        const Claim c = j->claim(b, {"0011223344CC", "COM82", "simulated"}, {t, 600s, false});
        // This call decides the outcome: once a write has begun, a lapsed claim is set aside
        // instead of going back to the free units.
        j->beginWrite(c, t);
        // At 11:00 the 600 seconds from 10:00 are long over, so this claim sets unit 3 aside and
        // takes unit 4. That leaves one claimed and none free.
        j->claim(b, {"0011223344DD", "COM83", "simulated"}, {t + 1h, 600s, false});
    }
    const clitest::Outcome r = clitest::cli({"produce", "--report", "--journal", path()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(
        clitest::has(r.out, ": 4 units, 1 done, 1 failed, 1 claimed, 1 set aside, 0 left\n"))
        << r.out;
    EXPECT_TRUE(clitest::has(r.out, "unit 3  abandoned after a write began on 0011-22-3344CC "
                                    "(station bench-b, COM82); the module may carry these "
                                    "values: name=VT-3 pin=3333\nPut such a module through "
                                    "again"))
        << r.out;
}

TEST_F(Reports, OfAJournalThatIsNotThereIsRefused) {
    // Without --journal the path comes from the units table: other.csv leads to other.journal in
    // the same folder. The fixture wrote only run.journal, so the report has nothing to open.
    const clitest::Outcome r =
        clitest::cli({"produce", "--report", "--units", (dir_.path() / "other.csv").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(clitest::has(r.err, "no journal at ")) << r.err;
    EXPECT_TRUE(clitest::has(r.err, "other.journal (produce keeps it beside the units table)"))
        << r.err;
}

} // namespace
