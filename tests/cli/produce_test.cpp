// `produce` as a station runs it: the program as a child process, simulated modems, and the
// journal it leaves behind.

#include "production/journal_open.h"
#include "tests/cli/cli_outcome.h"
#include "tests/cli/cli_process.h"
#include "tests/sim/program_support.h"
#include "tests/support/runtime_dir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace {

using clitest::has;
using clitest::Outcome;
using namespace std::chrono_literals;

// A final newline adds no empty element, while an empty line in the middle is kept as an empty
// string.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

size_t count(const std::string& text, const std::string& part) {
    size_t n = 0;
    // The search resumes one character after the last hit, so overlapping matches count too: "aa"
    // is found twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++n;
    }
    return n;
}

class Produce : public testing::Test {
protected:
    // The table supplies name and pin for five units; the role that the tests also expect to
    // change comes from the single setting in the base profile.
    void SetUp() override {
        std::ofstream(base()) << "[MODEM SETTING]\r\nATR=0\r\n";
        std::ofstream(units()) << "name,pin\nVT-1,1001\nVT-2,1002\nVT-3,1003\nVT-4,1004\n"
                                  "VT-5,1005\n";
    }
    // Returns nothing because ASSERT_TRUE needs a void function. A failure here ends this helper,
    // not the test that called it.
    void start(std::vector<std::string> args) {
        sim_.reset();
        sim_.emplace(folder(), std::move(args));
        ASSERT_TRUE(sim_->running()) << sim_->errors();
    }
    // The parent of the ports folder: /x/ports gives /x. The simulator, the program and the files
    // of the test share it.
    std::string folder() const { return runtime_.ports().substr(0, runtime_.ports().rfind('/')); }
    std::string base() const { return folder() + "/base.vtl"; }
    std::string units() const { return folder() + "/units.csv"; }
    // produce() passes no --journal, so this is also where the program must put its journal by
    // itself: beside units.csv, with the extension changed.
    std::string journal() const { return folder() + "/units.journal"; }

    // The program to its end.
    Outcome run(const std::vector<std::string>& args) {
        CliProcess cli(folder(), args);
        // Waiting comes before reading, so the output returned is that of a finished process.
        const int code = cli.wait(30s);
        return {code, cli.output(), cli.errors()};
    }
    // Takes ports and, mixed in with them, further options, and adds the fixture's profile and
    // table.
    std::vector<std::string> produce(std::vector<std::string> ports) {
        ports.insert(ports.begin(), "produce");
        for (const char* arg : {"--profile", "", "--units", ""}) {
            ports.emplace_back(arg);
        }
        // The two slots after the option names are filled by position. With one port the list has
        // six elements: index 3, just after --profile, gets the base, and the last, after --units,
        // gets the table.
        ports[ports.size() - 3] = base();
        ports.back() = units();
        return ports;
    }
    // The modem's address as the journal keys it.
    static std::string addressOf(const std::string& port) {
        const Outcome read = clitest::cli({"read", port, "--json"});
        std::smatch m;
        const std::regex address(R"re("address":"([0-9A-F]{12})")re");
        // When no address is found the program's own output is returned instead, so a comparison
        // fails and shows what went wrong.
        return std::regex_search(read.out, m, address) ? m[1].str() : read.out + read.err;
    }
    // The journal is opened afresh on each call, so the tests see what the program stored and not
    // a state kept from earlier.
    std::vector<production::UnitRecord> journalUnits() const {
        return production::openJournal(journal())->units();
    }
    production::Counts counts() const { return production::openJournal(journal())->report().total; }

    ScopedRuntimeDir runtime_;
    // Declared after runtime_ and so destroyed before it: the simulator ends while its folder is
    // still held.
    std::optional<simtest::SimProcess> sim_;
};

TEST_F(Produce, GivesEachModemAUnitOnceAndANewOneOnlyWhenAsked) {
    start({"--modems", "3", "--port", "COM81", "--port", "COM82", "--port", "COM83"});
    const Outcome first = run(produce({"COM81", "COM82", "COM83"}));
    EXPECT_EQ(first.code, 0) << first.out << first.err;
    EXPECT_EQ(count(first.out, "PASS  COM8"), 3u) << first.out;
    // Which modem gets which unit is left open, since three are programmed in one run. The pattern
    // fixes only the ranges; the journal checks below show that three different modems were
    // served.
    const std::regex pass(R"(PASS  COM8\d  unit [1-3]  [0-9A-F]{4}-[0-9A-F]{2}-[0-9A-F]{6}  )"
                          R"(name=VT-[1-3] pin=100[1-3])");
    for (const auto& line : lines(first.out)) {
        EXPECT_TRUE(std::regex_match(line, pass)) << line;
    }
    // A set merges duplicates, so a modem that had taken two units would leave fewer than three
    // addresses here.
    std::set<std::string> addresses;
    for (const auto& u : journalUnits()) {
        if (u.state == "done") {
            addresses.insert(u.modem.address);
            EXPECT_EQ(u.changed, (std::vector<std::string>{"name", "pin", "role"}));
        }
    }
    EXPECT_EQ(addresses,
              (std::set<std::string>{addressOf("COM81"), addressOf("COM82"), addressOf("COM83")}));
    // The first number is the units done and the third those still free: three of five are used
    // and two remain.
    EXPECT_EQ(counts(), (production::Counts{3, 0, 2, 0}));

    // The same modems again: nothing is consumed, nothing is written.
    const Outcome again = run(produce({"COM81", "COM82", "COM83", "--json"}));
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_EQ(count(again.out, R"("verdict":"skip")"), 3u) << again.out;
    EXPECT_EQ(count(again.out, "already programmed as unit "), 3u) << again.out;
    EXPECT_EQ(counts(), (production::Counts{3, 0, 2, 0}));

    // Units 1 to 3 are done, so the next free one is 4. The unit COM82 had before stays done and
    // does not return to the free ones, hence four done and one left.
    const Outcome renewed = run(produce({"COM82", "--new-unit"}));
    EXPECT_EQ(renewed.code, 0) << renewed.out << renewed.err;
    EXPECT_TRUE(has(renewed.out, "PASS  COM82  unit 4  ")) << renewed.out;
    EXPECT_TRUE(
        has(clitest::cli({"read", "COM82", "--json"}).out, R"("name":"VT-4","pin":"1004")"));
    EXPECT_EQ(counts(), (production::Counts{4, 0, 1, 0}));

    // Resuming with a different table would mix two runs.
    std::ofstream(units()) << "name\nA\nB\n";
    const Outcome mixed = run(produce({"COM81"}));
    EXPECT_EQ(mixed.code, 2);
    EXPECT_TRUE(has(mixed.err, "units.journal holds 5 units where 2 are given")) << mixed.err;
}

// Two modules of a cheap batch with one address, side by side: one of them gets the unit, the
// other is not written at all.
TEST_F(Produce, TwoModulesWithOneAddressAreNeverBothWritten) {
    start({"--port", "COM81", "--seed", "7"});
    // The same seed gives both simulators the same address, which the assertion below confirms
    // before anything relies on it. Sharing one folder lets a single run reach both ports.
    simtest::SimProcess twin(folder(), {"--port", "COM82", "--seed", "7"});
    ASSERT_TRUE(twin.running()) << twin.errors();
    const std::string address = addressOf("COM81");
    ASSERT_EQ(addressOf("COM82"), address);
    // Output for people groups the twelve digits 4-2-6: 001122334455 is shown as 0011-22-334455.
    const std::string shown =
        address.substr(0, 4) + "-" + address.substr(4, 2) + "-" + address.substr(6);

    const Outcome r = run(produce({"COM81", "COM82"}));
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_EQ(count(r.out, "PASS  COM8"), 1u) << r.out;
    // Either port may be the one refused, so both are accepted. The address holds only hex digits
    // and dashes and needs no escaping in the pattern; "unit -" means that no unit was taken for
    // this module.
    const std::regex refused("FAIL  COM8[12]  unit -  " + shown +
                             "  same address as COM8[12] \\(two modules cannot share one\\): "
                             "nothing was written");
    EXPECT_TRUE(std::regex_search(r.out, refused)) << r.out;
    EXPECT_EQ(counts(), (production::Counts{1, 0, 4, 0}));
    // What the modules hold, not only what the journal says.
    std::multiset<std::string> names;
    for (const char* port : {"COM81", "COM82"}) {
        const Outcome read = clitest::cli({"read", port, "--json"});
        std::smatch m;
        ASSERT_TRUE(std::regex_search(read.out, m, std::regex(R"re("name":"([^"]*)")re")))
            << read.out;
        names.insert(m[1]);
    }
    EXPECT_EQ(names, (std::multiset<std::string>{"VANTORELL", "VT-1"}));

    // On a second run the conflict is reported once more and still sets the exit code, yet no
    // further unit is used.
    const Outcome json = run(produce({"COM81", "COM82", "--json"}));
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(count(json.out, R"("unit":null,"claim":null,"values":{},"reason":"same address as )"),
              1u)
        << json.out;
    EXPECT_EQ(counts(), (production::Counts{1, 0, 4, 0}));
}

TEST_F(Produce, ABadRowIsRefusedBeforeTheJournalIsMade) {
    std::ofstream(units()) << "name,pin\nVT-1,1001\nVT,2,1002\n";
    const Outcome r = run(produce({"COM81"}));
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(has(r.err, "units.csv: line 3: 3 fields where the header names 2")) << r.err;
    EXPECT_FALSE(std::filesystem::exists(journal()));
}

TEST_F(Produce, AValueTheModemDoesNotTakeFailsTheUnitNamingIt) {
    // This modem answers but keeps its old pin, so the fault shows only when the values are
    // compared after the write.
    start({"--port", "COM81", "--fault", "ignore-P"});
    const Outcome r = run(produce({"COM81"}));
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "FAIL  COM81  unit 1  ")) << r.out;
    EXPECT_TRUE(has(r.out, "  pin: the modem kept 5827 (wanted 1001)\n")) << r.out;
    const auto units = journalUnits();
    EXPECT_EQ(units[0].state, "failed");
    // Only the setting that differs is listed, although the name was to be written as well.
    EXPECT_EQ(units[0].failed, std::vector<std::string>{"pin"});
}

// A modem unplugged in the middle of its write: what it did not confirm is failed.
TEST_F(Produce, AModemGoneDuringTheWriteFailsItsUnit) {
    // The modem has to vanish after the save has begun and before it is confirmed. The delayed
    // replies, the longer profile written next and the fixed baud rate together place that moment,
    // so changing one of them can move it out of the save.
    start({"--port", "COM81", "--latency", "60", "--fault", "vanish=650"});
    std::ofstream(base()) << "[MODEM SETTING]\r\nATR=0\r\nATC=1\r\nATG=0\r\nATO=0\r\nATX=1\r\n";
    const Outcome r = run(produce({"COM81", "--baud", "115200"}));
    // A lost line exits with 3, unlike the 1 of a modem that answers but keeps a wrong value.
    EXPECT_EQ(r.code, 3) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "FAIL  COM81  unit 1  ")) << r.out;
    EXPECT_TRUE(has(r.out, "  line lost during the save; not confirmed: ")) << r.out;
    const auto units = journalUnits();
    EXPECT_EQ(units[0].state, "failed");
    // How far the save got depends on timing, so the test does not name the settings.
    EXPECT_FALSE(units[0].failed.empty());
}

// Ctrl-C while two modems are being written: both units are failed with what was not
// confirmed, and nothing stays claimed.
TEST_F(Produce, AnInterruptLeavesNothingClaimed) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--latency", "80"});
    // Started directly and not through run(), because the signal must arrive while the program
    // works. The trace on the error stream shows when that is.
    CliProcess cli(folder(), {"produce", "COM81", "COM82", "--profile", base(), "--journal",
                              journal(), "--count", "4", "--name", "VT-{n}", "--pin", "random",
                              "--baud", "115200", "--trace"});
    // Both saves under way: each port's own first setting has gone out.
    ASSERT_TRUE(simtest::eventually(
        [&] {
            return has(cli.errors(), "COM81 > ATN=VT-") && has(cli.errors(), "COM82 > ATN=VT-");
        },
        10s))
        << cli.errors();
    cli.signal(SIGINT);
    // 130 is the usual 128 plus the number of SIGINT, 2.
    EXPECT_EQ(cli.wait(5s), 130) << cli.errors();
    EXPECT_EQ(count(cli.output(), "interrupted during the save; not confirmed: "), 2u)
        << cli.output();
    const production::Counts c = counts();
    EXPECT_EQ(c.claimed, 0);
    EXPECT_EQ(c.failed, 2);
    for (const auto& u : journalUnits()) {
        // Compares two truths: a failed unit must name unconfirmed settings, and a unit in another
        // state must name none. This covers the two units that were never handed out.
        EXPECT_EQ(u.state == "failed", !u.failed.empty()) << u.unit;
    }
}

// The operator's loop: a modem is plugged in, programmed, unplugged, the next one comes.
TEST_F(Produce, WatchProgramsModemsAsTheyComeAndGo) {
    // The program starts before there is a simulator, so an absent port must be waited for and not
    // reported as an error.
    CliProcess cli(folder(), {"produce", "COM81", "--profile", base(), "--journal", journal(),
                              "--count", "3", "--name", "VT-{n:03}", "--watch"});
    ASSERT_TRUE(
        simtest::eventually([&] { return has(cli.output(), "COM81  waiting for a modem"); }, 5s))
        << cli.errors();
    // Different seeds make two different modems; the same one again would be skipped as already
    // programmed and give no second PASS.
    for (const char* seed : {"1", "2"}) {
        start({"--port", "COM81", "--seed", seed});
        // Output accumulates over the whole run, so one PASS is expected after the first modem and
        // two after the second.
        ASSERT_TRUE(simtest::eventually(
            [&] { return count(cli.output(), "PASS  COM81") == (seed[0] == '1' ? 1u : 2u); }, 10s))
            << cli.output() << cli.errors();
        // Ending the simulator is the unplugging.
        sim_.reset();
    }
    // One message at the start and one after each of the two removals make three.
    ASSERT_TRUE(simtest::eventually(
        [&] { return count(cli.output(), "COM81  waiting for a modem") == 3; }, 10s))
        << cli.output();
    cli.signal(SIGINT);
    EXPECT_EQ(cli.wait(5s), 130) << cli.errors();
    EXPECT_TRUE(has(cli.output(), "PASS  COM81  unit 1  ")) << cli.output();
    EXPECT_TRUE(has(cli.output(), "  name=VT-002\n")) << cli.output();
    EXPECT_EQ(counts(), (production::Counts{2, 0, 1, 0}));
}

TEST_F(Produce, WatchEndsWhenNoUnitsAreLeft) {
    start({"--port", "COM81"});
    // No signal is sent and the modem stays plugged in: the program must end by itself, with 0,
    // once its single unit is used.
    const Outcome r = run({"produce", "COM81", "--profile", base(), "--journal", journal(),
                           "--count", "1", "--pin", "random", "--watch"});
    EXPECT_EQ(r.code, 0) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "PASS  COM81  unit 1  ")) << r.out;
    EXPECT_TRUE(has(r.out, "no units left in the journal\n")) << r.out;
}

} // namespace
