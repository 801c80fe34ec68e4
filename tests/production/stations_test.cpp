// Two stations of a line share one journal on a PostgreSQL server: each a real vantorell-cli
// process programming eight simulated modems at a time, re-plugged (a new set of modems) after
// every round, until the units run out. One station dies by SIGKILL right after its first write
// reached a modem; the other finishes the units it had not begun writing once their lease has run
// out, and never writes one whose write had begun. What every simulated modem received is kept,
// so the test sees the modules, not only the journal.

#include "production/journal_open.h"
#include "tests/cli/cli_process.h"
#include "tests/sim/program_support.h"
#include "tests/support/postgres_server.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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

// One station: its own eight simulated modems and its own vantorell-cli run, both per round.
class Station {
public:
    Station(std::string name, int firstPort, int seed)
        : name_(std::move(name)), firstPort_(firstPort), seed_(seed) {}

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
            run.push_back(std::filesystem::read_symlink(simFolder_.ports() + "/COM" +
                                                        std::to_string(firstPort_ + i)));
        }
        for (const char* o : {"--profile", base.c_str(), "--journal", url.c_str(), "--station",
                              name_.c_str(), "--lease", kLease, "--json"}) {
            run.emplace_back(o);
        }
        cli_.emplace(cliFolder_.path(), run);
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

TEST(ProductionLine, TwoStationsShareAJournalAndNeverWriteOneUnitToTwoModules) {
    pgtest::Server& server = pgtest::sharedServer();
    if (!server.running()) {
        GTEST_SKIP() << server.skipReason();
    }
    const std::string url = server.newDatabase("line");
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
    Station b("station-b", 91, 2000);
    for (int round = 0; round < 2; ++round) {
        a.start(url, base);
        b.start(url, base);
        EXPECT_EQ(b.finish(), 0) << b.errors();
        EXPECT_EQ(a.finish(), 0) << a.errors();
    }
    // Station b dies as a power cut would, right after its first setting reached a modem.
    a.start(url, base);
    b.start(url, base);
    ASSERT_TRUE(simtest::eventually(
        [&] { return b.received().find(": > ATN=") != std::string::npos; }, 20s));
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
    // No unit reported done twice, by the same station or by both.
    std::vector<int64_t> passed = passedUnits(a.output());
    for (int64_t u : passedUnits(b.output())) {
        passed.push_back(u);
    }
    EXPECT_EQ(std::set<int64_t>(passed.begin(), passed.end()).size(), passed.size());
    EXPECT_GE(passed.size(), size_t(total.done) - leftByB.size());
}

} // namespace
