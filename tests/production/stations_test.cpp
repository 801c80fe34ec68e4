// Two stations of a line share one journal on a PostgreSQL server: each a real vantorell-cli
// process programming eight simulated modems at a time, re-plugged (a new set of modems) after
// every round, until the units run out. One station dies by SIGKILL right after its first write
// reached a modem; the other finishes the units it had not begun writing once their lease has run
// out, and never writes one whose write had begun. What every simulated modem received is kept,
// so the test sees the modules, not only the journal. The mixed line does the same with the
// second station the Windows program under wine, on a server reached over TCP with TLS.

#include "production/journal_open.h"
#include "tests/cli/cli_process.h"
#include "tests/sim/program_support.h"
#include "tests/support/postgres_server.h"
#include "tests/support/wine_ports.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using production::Counts;

constexpr int kUnits = 200;
constexpr const char* kLease =
    "10"; // seconds, the shortest: the killed station's units come back soon

// The Windows program under wine, when the test run names one, and the wine prefix it uses.
const char* windowsProgram() {
    return std::getenv("VT_WINDOWS_CLI");
}

// One station: its own eight simulated modems and its own vantorell-cli run, both per round.
// A Windows station reaches its modems by COM names linked into wine's prefix, and the server's
// authority file through wine's Z: drive.
class Station {
public:
    Station(std::string name, int firstPort, int seed, bool windows = false)
        : name_(std::move(name)), firstPort_(firstPort), seed_(seed), windows_(windows) {}

    // Plugs in a new set of modems and starts programming them.
    void start(const std::string& url, const std::string& base) {
        cli_.reset();
        unplug();
        std::vector<std::string> args{"--modems",  "8",  "--seed",   std::to_string(++seed_),
                                      "--latency", "20", "--verbose"};
        for (int i = 0; i < 8; ++i) {
            args.push_back("--port=COM" + std::to_string(firstPort_ + i));
        }
        sim_.emplace(simFolder_.path(), args);
        std::vector<std::string> run{"produce"};
        for (int i = 0; i < 8; ++i) {
            const std::string com = "COM" + std::to_string(firstPort_ + i);
            const auto device = std::filesystem::read_symlink(simFolder_.ports() + "/" + com);
            if (windows_) {
                ports_.link(com, device);
            }
            run.push_back(windows_ ? com : device.string());
        }
        std::string where = url;
        std::string profile = base;
        if (windows_) {
            where.replace(where.find("sslrootcert=") + 12, 0, "Z:");
            profile = "Z:" + base;
        }
        for (const std::string& o : {std::string("--profile"), profile, std::string("--journal"),
                                     where, std::string("--station"), name_, std::string("--lease"),
                                     std::string(kLease), std::string("--json")}) {
            run.push_back(o);
        }
        std::vector<std::string> program;
        if (windows_) {
            // The Linux build's modules, which this test program names, are not for it.
            program = {"/usr/bin/env", "-u", "VANTORELL_JOURNAL_MODULES",
                       VANTORELL_SOURCE_DIR "/scripts/wine-run.sh", windowsProgram()};
        }
        cli_.emplace(cliFolder_.path(), run, program);
    }
    // Waits for the round to end and keeps what it printed.
    int finish() {
        const int status = cli_->wait(60s);
        output_ += cli_->output();
        errors_ += cli_->errors();
        return status;
    }
    void kill() {
        cli_->signal(SIGKILL);
        finish();
    }
    // Keeps what the round's modems received and takes them away.
    void unplug() {
        if (sim_) {
            modems_ += sim_->output();
        }
        sim_.reset();
    }
    // What this round's modems have received so far.
    std::string received() const { return sim_ ? sim_->output() : std::string(); }
    // Every round's simulator output: its modems' addresses and the commands they received.
    const std::string& modems() const { return modems_; }
    const std::string& name() const { return name_; }
    const std::string& output() const { return output_; }
    const std::string& errors() const { return errors_; }

private:
    std::string name_;
    int firstPort_;
    int seed_;
    bool windows_;
    WinePorts ports_;
    simtest::TempFolder simFolder_;
    simtest::TempFolder cliFolder_;
    std::optional<simtest::SimProcess> sim_;
    std::optional<CliProcess> cli_;
    std::string output_;
    std::string errors_;
    std::string modems_;
};

// Which modules (by address) received each name, from the simulators' own records: a name line
// of a round's modem is matched to the address that round's header gave its COM name.
std::map<std::string, std::set<std::string>> namesReceived(const std::string& modems) {
    static const std::regex header(R"re(^  (COM[0-9]+)  \S+  address ([0-9A-F-]+) )re");
    static const std::regex name(R"re(^(COM[0-9]+): > ATN=(.*?)   < )re");
    std::map<std::string, std::string> addressOf; // the current round's COM name -> address
    std::map<std::string, std::set<std::string>> received;
    std::istringstream in(modems);
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (std::regex_search(line, m, header)) {
            std::string plain = m[2];
            std::erase(plain, '-');
            addressOf[m[1]] = plain;
        } else if (std::regex_search(line, m, name)) {
            received[m[2]].insert(addressOf[m[1]]);
        }
    }
    return received;
}

// The units each station reported done, in its JSON lines.
std::vector<int64_t> passedUnits(const std::string& output) {
    static const std::regex pass(R"re(\{[^\n]*"verdict":"pass"[^\n]*)re");
    static const std::regex unit(R"re("unit":([0-9]+))re");
    std::vector<int64_t> units;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), pass);
         it != std::sregex_iterator(); ++it) {
        std::smatch m;
        const std::string line = it->str();
        if (std::regex_search(line, m, unit)) {
            units.push_back(std::stoll(m[1]));
        }
    }
    return units;
}

void runLine(pgtest::Server& server, bool windowsB) {
    const std::string url = server.newDatabase(windowsB ? "mixed_line" : "line");
    simtest::TempFolder files;
    const std::string units = files.path() + "/units.csv";
    {
        std::ofstream csv(units);
        csv << "name,pin\n";
        for (int n = 1; n <= kUnits; ++n) {
            csv << "Line " << n << "," << 1000 + n << "\n";
        }
    }
    const std::string base = files.path() + "/base.vtl";
    std::ofstream(base) << "[MODEM SETTING]\r\nATR=1\r\n";
    {
        CliProcess load(files.path(), {"produce", "--load", units, "--journal", url});
        ASSERT_EQ(load.wait(30s), 0) << load.errors();
    }
    auto journal = production::openJournal(url);

    Station a("station-a", 81, 1000);
    Station b(windowsB ? "station-win" : "station-b", 91, 2000, windowsB);
    for (int round = 0; round < 2; ++round) {
        a.start(url, base);
        b.start(url, base);
        EXPECT_EQ(b.finish(), 0) << b.errors() << b.output();
        EXPECT_EQ(a.finish(), 0) << a.errors() << a.output();
    }
    // Station b dies as a power cut would, right after its first setting reached a modem.
    a.start(url, base);
    b.start(url, base);
    if (!simtest::eventually([&] { return b.received().find(": > ATN=") != std::string::npos; },
                             20s)) {
        const std::string received = b.received();
        b.finish();
        FAIL() << "station b wrote nothing: " << b.output() << b.errors() << received;
    }
    b.kill();
    b.unplug();
    std::set<int64_t> leftByB;
    for (const auto& u : journal->units()) {
        if (u.state == "claimed" && u.station.name == b.name()) {
            leftByB.insert(u.unit);
        }
    }
    ASSERT_FALSE(leftByB.empty());
    a.finish();
    // Station a goes on alone until every unit is done or set aside; b's claims come back after
    // their lease, those it had begun writing as set aside.
    const auto settled = [&] {
        const Counts c = journal->report().total;
        return c.done + c.setAside == kUnits;
    };
    for (int round = 0; round < 60 && !settled(); ++round) {
        a.start(url, base);
        a.finish();
    }
    a.unplug();

    const Counts total = journal->report().total;
    EXPECT_GT(total.setAside, 0);
    EXPECT_EQ(total, (Counts{kUnits - total.setAside, 0, 0, 0, total.setAside})) << a.errors();
    const auto received = namesReceived(a.modems() + b.modems());
    std::set<std::string> addresses;
    for (const auto& u : journal->units()) {
        const std::string& name = u.values.at("name");
        const auto got = received.find(name);
        if (u.state == "done") {
            addresses.insert(u.modem.address);
            ASSERT_NE(got, received.end()) << name << " reached no modem";
            EXPECT_EQ(got->second, std::set<std::string>{u.modem.address}) << name;
        } else {
            EXPECT_EQ(u.state, "abandoned") << name;
            EXPECT_EQ(u.station.name, b.name()) << name;
            EXPECT_TRUE(u.writeBegan) << name;
            EXPECT_TRUE(got == received.end() ||
                        got->second == std::set<std::string>{u.modem.address})
                << name << " reached a module other than the one the journal names";
        }
        if (leftByB.count(u.unit) != 0 && u.state == "done") {
            EXPECT_EQ(u.station.name, a.name()) << "unit " << u.unit;
        }
    }
    EXPECT_EQ(addresses.size(), size_t(total.done)) << "a modem got two units";
    std::map<std::string, int> doneBy;
    for (const auto& u : journal->units()) {
        doneBy[u.station.name] += u.state == "done" ? 1 : 0;
    }
    std::cout << "units " << kUnits << ": done by " << a.name() << " " << doneBy[a.name()]
              << ", by " << b.name() << " " << doneBy[b.name()] << "; set aside " << total.setAside
              << "; left by " << b.name() << " when killed " << leftByB.size() << "\n";
    // No unit reported done twice, by the same station or by both.
    std::vector<int64_t> passed = passedUnits(a.output());
    for (int64_t u : passedUnits(b.output())) {
        passed.push_back(u);
    }
    EXPECT_EQ(std::set<int64_t>(passed.begin(), passed.end()).size(), passed.size());
    EXPECT_GE(passed.size(), size_t(total.done) - leftByB.size());
}

TEST(ProductionLine, TwoStationsShareAJournalAndNeverWriteOneUnitToTwoModules) {
    pgtest::Server& server = pgtest::sharedServer();
    if (!server.running()) {
        GTEST_SKIP() << server.skipReason();
    }
    runLine(server, false);
}

// Run by the Windows tests, which name the Windows program in VT_WINDOWS_CLI.
TEST(ProductionLine, AMixedLineOfLinuxAndWindowsStationsOverTls) {
    if (windowsProgram() == nullptr) {
        GTEST_SKIP() << "VT_WINDOWS_CLI names no vantorell-cli.exe";
    }
    pgtest::Server server(pgtest::Server::Access::TlsOverTcp);
    if (!server.running()) {
        GTEST_SKIP() << server.skipReason();
    }
    runLine(server, true);
}

} // namespace
