// vantorell-cli.exe, the Windows build, under wine against vantorell-sim on pseudo-terminals:
// each COM name is a link in the wine prefix's dosdevices folder to the modem's pty, so the
// program reaches it through the Win32 serial functions. Run by `scripts/test.sh windows`,
// which names the program in VT_WINDOWS_CLI; without it every test is skipped.

#include "tests/sim/program_support.h"
#include "tests/support/child_process.h"
#include "tests/support/postgres_server.h"
#include "tests/support/wine_ports.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

struct Outcome {
    int code = -1;
    std::string out;
    std::string err;
};

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class WineCli : public testing::Test {
protected:
    void SetUp() override {
        const char* program = std::getenv("VT_WINDOWS_CLI");
        if (program == nullptr) {
            GTEST_SKIP() << "VT_WINDOWS_CLI names no vantorell-cli.exe";
        }
        program_ = program;
    }
    void TearDown() override { ports_.clear(); }

    // Starts the modems and links each COM name given with --port into the prefix.
    void start(std::vector<std::string> args) {
        sim_.emplace(folder_.path(), args);
        ASSERT_TRUE(sim_->running()) << sim_->errors();
        for (size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] != "--port") {
                continue;
            }
            const std::string& name = args[i + 1];
            ports_.link(name, fs::read_symlink(folder_.ports() + "/" + name));
        }
    }

    Outcome cli(const std::vector<std::string>& args) const {
        std::vector<std::string> command{VANTORELL_SOURCE_DIR "/scripts/wine-run.sh", program_};
        command.insert(command.end(), args.begin(), args.end());
        ChildProcess run(command, -1, folder_.path() + "/stdout", folder_.path() + "/stderr");
        // A first start of wine can take a while.
        const int code = run.wait(std::chrono::minutes(2));
        return {code, run.output(), run.errors()};
    }

    // A settings file where the Windows program finds it: wine's Z: drive is the root.
    std::string profile(const std::string& text, const std::string& name = "bench.vtl") const {
        const std::string path = folder_.path() + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return "Z:" + path;
    }

    std::string program_;
    simtest::TempFolder folder_;
    std::optional<simtest::SimProcess> sim_;
    WinePorts ports_;
};

TEST_F(WineCli, ReadsAModemByComName) {
    start({"--port", "COM81", "--name", "Lab 1", "--quiet", "off"});
    const Outcome read = cli({"read", "COM81", "--json"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_TRUE(has(read.out, R"("port":"COM81","device":"\\\\.\\COM81")")) << read.out;
    EXPECT_TRUE(has(read.out, R"("settings":{"name":"Lab 1","pin":"5827")")) << read.out;
    const Outcome text = cli({"read", "\\\\.\\COM81"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_TRUE(has(text.out, "name          Lab 1")) << text.out;
}

TEST_F(WineCli, WritesThreeModemsAtOnceFromAWindowsPath) {
    start({"--modems", "3", "--port", "COM81", "--port", "COM82", "--port", "COM83"});
    const std::string path =
        profile("[INFORMATION]\r\nDEVICE NAME=Bench\r\nDEVICE PIN CODE=0042\r\n"
                "[MODEM SETTING]\r\nATR=0\r\n");
    const Outcome run = cli({"write", "COM81", "COM82", "COM83", "--profile", path, "--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    std::istringstream lines(run.out);
    int results = 0;
    for (std::string line; std::getline(lines, line); ++results) {
        EXPECT_TRUE(has(line, R"("changed":["name","pin","role"],"failed":[])")) << line;
    }
    EXPECT_EQ(results, 3) << run.out;
}

// Arguments reach the program in the ANSI code page unless it asks for the wide command line.
TEST_F(WineCli, AProfileInAFolderOfAnyLanguageIsRead) {
    start({"--port", "COM81"});
    fs::create_directory(folder_.path() + "/nastaven\xc3\xad \xc5\x99 \xe8\xa8\xad\xe5\xae\x9a");
    const std::string path = profile("[INFORMATION]\r\nDEVICE NAME=Abroad\r\n",
                                     "nastaven\xc3\xad \xc5\x99 \xe8\xa8\xad\xe5\xae\x9a/b.vtl");
    const Outcome run = cli({"write", "COM81", "--profile", path, "--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(has(run.out, R"("changed":["name"],"failed":[])")) << run.out;
}

TEST_F(WineCli, LineSettingsReachTheLineThroughTheSystem) {
    start({"--port", "COM81", "--fault", "ignore-P"});
    const Outcome run = cli({"set", "COM81", "baud=9600", "stop_bits=2", "pin=0042", "--json"});
    EXPECT_EQ(run.code, 1) << run.err; // the pin is ignored: verification fails
    EXPECT_TRUE(has(run.out, R"("changed":["pin","baud","stop_bits"],"failed":["pin"])"))
        << run.out;
    const Outcome read = cli({"read", "COM81", "--baud", "9600", "--stop-bits", "2", "--json"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_TRUE(has(read.out, R"("baud":9600,"parity":"none","stop_bits":2)")) << read.out;
    // At one stop bit the modem no longer answers.
    EXPECT_EQ(cli({"read", "COM81", "--baud", "9600", "--timeout", "0.3"}).code, 3);
}

TEST_F(WineCli, FindRescuesAModemWithEchoAndResultCodesOff) {
    start({"--port", "COM81", "--baud", "9600", "--stop-bits", "2", "--echo", "off", "--quiet",
           "on"});
    const Outcome found = cli({"find", "COM81", "--parity", "none", "--fix", "--json"});
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_TRUE(has(found.out, R"("line":{"baud":9600,"parity":"none","stop_bits":2},)"))
        << found.out;
    EXPECT_TRUE(has(found.out, R"("changed":["echo","result_codes"],"failed":[])")) << found.out;
}

TEST_F(WineCli, AMissingPortSaysSoAndExitsWithThree) {
    const Outcome missing = cli({"read", "COM99"});
    EXPECT_EQ(missing.code, 3);
    EXPECT_TRUE(has(missing.err, "COM99 (\\\\.\\COM99): cannot be opened:")) << missing.err;
    EXPECT_TRUE(has(missing.err, "no such port")) << missing.err;
}

// A serial port with no hardware behind it takes bytes that never leave and never answers;
// under wine its pending operations do not even end when cancelled. The run must still end.
TEST_F(WineCli, AStuckPortEndsWithAnErrorInsteadOfHanging) {
    const fs::path phantom = "/dev/ttyS0";
    if (!fs::is_character_file(phantom) || ::access(phantom.c_str(), R_OK | W_OK) != 0) {
        GTEST_SKIP() << "no /dev/ttyS0 to stand for a port without hardware";
    }
    ports_.link("COM85", phantom);
    const Outcome run = cli({"read", "COM85", "--baud", "115200", "--timeout", "0.3"});
    EXPECT_EQ(run.code, 3);
    EXPECT_TRUE(has(run.err, "COM85: no modem answered")) << run.err;
}

std::string integrity(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_stmt* s = nullptr;
    std::string result = "not read";
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK &&
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &s, nullptr) == SQLITE_OK &&
        sqlite3_step(s) == SQLITE_ROW) {
        result = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
    }
    sqlite3_finalize(s);
    sqlite3_close(db);
    return result;
}

struct DoneUnit {
    std::string station;
    std::string address;
    std::string name;
};

// The Linux program's report of a journal (a file or a server's URL): each done unit, in order.
// Its output goes to files in `folder`.
std::vector<DoneUnit> doneUnits(const std::string& journal, const std::string& folder,
                                std::string& report) {
    ChildProcess run({VANTORELL_CLI_PATH, "produce", "--report", "--csv", "--journal", journal}, -1,
                     folder + "/report.csv", folder + "/report.err");
    EXPECT_EQ(run.wait(std::chrono::seconds(30)), 0) << run.errors();
    report = run.output();
    std::vector<DoneUnit> done;
    std::istringstream rows(report);
    const std::regex row(
        R"re(^\d+,done,([^,]*),[^,]*,([0-9A-F]{12}),[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,[^,]*,([^,]*),)re");
    for (std::string line; std::getline(rows, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) {
            done.push_back({m[1], m[2], m[3]});
        }
    }
    return done;
}

// Production on Windows: two modems on COM ports of wine, the units in an SQLite journal. Each
// modem gets its own unit; a second run skips both; the journal file is sound and the Linux
// program reads the same from it; and each modem holds the name its unit has in the journal.
TEST_F(WineCli, ProducesTwoModemsIntoAJournalTheLinuxProgramReads) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82"});
    const std::string base = profile("[INFORMATION]\r\nDEVICE PIN CODE=0042\r\n");
    std::ofstream(folder_.path() + "/units.csv")
        << "name,pin\nWin-1,1111\nWin-2,2222\nWin-3,3333\n";
    const std::string units = "Z:" + folder_.path() + "/units.csv";
    const Outcome first = cli(
        {"produce", "COM81", "COM82", "--profile", base, "--units", units, "--station", "win-a"});
    EXPECT_EQ(first.code, 0) << first.out << first.err;
    EXPECT_TRUE(has(first.out, "PASS  COM81  unit ")) << first.out;
    EXPECT_TRUE(has(first.out, "PASS  COM82  unit ")) << first.out;
    const Outcome again = cli(
        {"produce", "COM81", "COM82", "--profile", base, "--units", units, "--station", "win-a"});
    EXPECT_EQ(again.code, 0) << again.out << again.err;
    EXPECT_TRUE(has(again.out, "SKIP  COM81")) << again.out;
    EXPECT_TRUE(has(again.out, "SKIP  COM82")) << again.out;

    const std::string journal = folder_.path() + "/units.journal";
    EXPECT_EQ(integrity(journal), "ok");
    std::string report;
    std::map<std::string, std::string> done;
    for (const DoneUnit& u : doneUnits(journal, folder_.path(), report)) {
        done[u.address] = u.name;
    }
    ASSERT_EQ(done.size(), 2u) << report;
    EXPECT_TRUE(has(report, ",win-a,")) << report;
    for (const char* port : {"COM81", "COM82"}) {
        const Outcome read = cli({"read", port, "--json"});
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(read.out, m, std::regex(R"re("address":"([0-9A-F-]{12,14})")re")))
            << read.out;
        std::string address = m[1];
        address.erase(std::remove(address.begin(), address.end(), '-'), address.end());
        const auto unit = done.find(address);
        ASSERT_NE(unit, done.end()) << port << " " << address << "\n" << report;
        EXPECT_TRUE(has(read.out, "\"name\":\"" + unit->second + "\"")) << read.out;
    }
}

// A mixed line: a Windows station under wine and a Linux station program two modems each at
// once, claiming from one PostgreSQL journal reached over TCP with TLS (verify-full) and a
// password. Every unit goes to one modem, each station's modems hold the values their units
// have in the journal, and no two modems hold one unit's values.
TEST_F(WineCli, AMixedLineSharesOneJournalOverTls) {
    pgtest::Server server(pgtest::Server::Access::TlsOverTcp);
    if (!server.running()) {
        GTEST_SKIP() << server.skipReason();
    }
    const std::string url = server.newDatabase("mixed");
    start({"--modems", "4", "--port", "COM81", "--port", "COM82", "--port", "COM83", "--port",
           "COM84"});
    std::vector<std::string> linuxPorts;
    for (const char* name : {"COM83", "COM84"}) {
        linuxPorts.push_back(fs::read_symlink(folder_.ports() + "/" + name).string());
    }
    std::ofstream(folder_.path() + "/units.csv")
        << "name,pin\nMix-1,1001\nMix-2,1002\nMix-3,1003\nMix-4,1004\nMix-5,1005\n";
    const std::string base = profile("[INFORMATION]\r\nDEVICE PIN CODE=0042\r\n");
    const auto linuxCli = [&](std::vector<std::string> args, const std::string& name) {
        args.insert(args.begin(), VANTORELL_CLI_PATH);
        return ChildProcess(args, -1, folder_.path() + "/" + name + ".out",
                            folder_.path() + "/" + name + ".err");
    };
    ChildProcess load =
        linuxCli({"produce", "--load", folder_.path() + "/units.csv", "--journal", url}, "load");
    ASSERT_EQ(load.wait(std::chrono::seconds(30)), 0) << load.errors();

    // The Windows program reads the authority's file through wine's Z: drive.
    std::string windowsUrl = url;
    windowsUrl.replace(windowsUrl.find("sslrootcert=") + 12, 0, "Z:");
    std::vector<std::string> windows{VANTORELL_SOURCE_DIR "/scripts/wine-run.sh",
                                     program_,
                                     "produce",
                                     "COM81",
                                     "COM82",
                                     "--profile",
                                     base,
                                     "--journal",
                                     windowsUrl,
                                     "--station",
                                     "win"};
    ChildProcess windowsStation(windows, -1, folder_.path() + "/win.out",
                                folder_.path() + "/win.err");
    std::vector<std::string> linuxArgs{"produce"};
    linuxArgs.insert(linuxArgs.end(), linuxPorts.begin(), linuxPorts.end());
    linuxArgs.insert(linuxArgs.end(), {"--profile", folder_.path() + "/bench.vtl", "--journal", url,
                                       "--station", "lin"});
    ChildProcess linuxStation = linuxCli(linuxArgs, "lin");
    EXPECT_EQ(windowsStation.wait(std::chrono::minutes(2)), 0)
        << windowsStation.output() << windowsStation.errors();
    EXPECT_EQ(linuxStation.wait(std::chrono::minutes(2)), 0)
        << linuxStation.output() << linuxStation.errors();

    std::string rows;
    std::map<std::string, std::string> done;
    std::map<std::string, int> perStation;
    for (const DoneUnit& u : doneUnits(url, folder_.path(), rows)) {
        EXPECT_TRUE(done.emplace(u.address, u.name).second) << "one modem, two units:\n" << rows;
        ++perStation[u.station];
    }
    EXPECT_EQ(done.size(), 4u) << rows;
    EXPECT_EQ(perStation["win"], 2) << rows;
    EXPECT_EQ(perStation["lin"], 2) << rows;
    std::set<std::string> names;
    const auto check = [&](const std::string& readOut) {
        std::smatch m;
        ASSERT_TRUE(
            std::regex_search(readOut, m, std::regex(R"re("address":"([0-9A-F-]{12,14})")re")))
            << readOut;
        std::string address = m[1];
        address.erase(std::remove(address.begin(), address.end(), '-'), address.end());
        const auto unit = done.find(address);
        ASSERT_NE(unit, done.end()) << address << "\n" << rows;
        EXPECT_TRUE(has(readOut, "\"name\":\"" + unit->second + "\"")) << readOut;
        EXPECT_TRUE(names.insert(unit->second).second) << unit->second << " on two modems";
    };
    for (const char* port : {"COM81", "COM82"}) {
        check(cli({"read", port, "--json"}).out);
    }
    for (const std::string& port : linuxPorts) {
        ChildProcess read = linuxCli({"read", port, "--json"}, "read");
        EXPECT_EQ(read.wait(std::chrono::seconds(30)), 0) << read.errors();
        check(read.output());
    }
}

// A watching station sees a COM port as present by its DOS device name (no file by that name
// exists), programs the modem there and ends once no unit is left.
TEST_F(WineCli, AWatchingStationProgramsTheModemOnItsComPort) {
    start({"--port", "COM81"});
    const std::string base = profile("[INFORMATION]\r\nDEVICE PIN CODE=0042\r\n");
    std::ofstream(folder_.path() + "/units.csv") << "name,pin\nWatch-1,1111\n";
    const Outcome run = cli({"produce", "COM81", "--profile", base, "--units",
                             "Z:" + folder_.path() + "/units.csv", "--watch"});
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_TRUE(has(run.out, "PASS  COM81  unit 1")) << run.out << run.err;
    EXPECT_TRUE(has(cli({"read", "COM81", "--json"}).out, R"("name":"Watch-1")"));
}

// The Windows station refuses at once, says why, shows no password and writes nothing when the
// server does not take its password or its certificate does not verify.
TEST_F(WineCli, AWrongPasswordOrAnUnverifiedServerStopsTheStation) {
    pgtest::Server server(pgtest::Server::Access::TlsOverTcp);
    if (!server.running()) {
        GTEST_SKIP() << server.skipReason();
    }
    std::string url = server.newDatabase("refused");
    url.replace(url.find("sslrootcert=") + 12, 0, "Z:");
    start({"--port", "COM81", "--name", "Untouched"});
    const std::string base = profile("[INFORMATION]\r\nDEVICE PIN CODE=0042\r\n");
    std::string wrongPassword = url;
    wrongPassword.replace(wrongPassword.find(pgtest::Server::kPassword),
                          std::string(pgtest::Server::kPassword).size(), "not-the-password");
    std::string stranger = url;
    stranger.replace(stranger.find("/authority.pem"), 14, "/stranger.pem");
    const struct {
        std::string url;
        const char* why;
    } rows[] = {{wrongPassword, "password authentication failed"},
                {stranger, "certificate verify failed"}};
    for (const auto& row : rows) {
        const Outcome run = cli({"produce", "COM81", "--profile", base, "--journal", row.url});
        EXPECT_EQ(run.code, 2) << run.out << run.err;
        EXPECT_TRUE(has(run.err, row.why)) << run.err;
        EXPECT_FALSE(has(run.err + run.out, "not-the-password")) << run.err;
        EXPECT_FALSE(has(run.err + run.out, pgtest::Server::kPassword)) << run.err;
    }
    EXPECT_TRUE(has(cli({"read", "COM81", "--json"}).out, R"("name":"Untouched")"));
}

// Ctrl+C reaches a Windows station under wine as on Linux: it ends with 130 and leaves the
// journal as it was, nothing claimed.
TEST_F(WineCli, CtrlCEndsAWatchingStationWithNothingClaimed) {
    const std::string base = profile("[INFORMATION]\r\nDEVICE PIN CODE=0042\r\n");
    std::ofstream(folder_.path() + "/units.csv") << "name,pin\nC-1,1111\n";
    ChildProcess station({VANTORELL_SOURCE_DIR "/scripts/wine-run.sh", program_, "produce", "COM88",
                          "--profile", base, "--units", "Z:" + folder_.path() + "/units.csv",
                          "--watch"},
                         -1, folder_.path() + "/watch.out", folder_.path() + "/watch.err");
    ASSERT_TRUE(simtest::eventually(
        [&] { return has(station.output(), "COM88  waiting for a modem"); }, 60s))
        << station.output() << station.errors();
    station.signal(SIGINT);
    EXPECT_EQ(station.wait(std::chrono::seconds(30)), 130) << station.errors();
    std::string report;
    EXPECT_TRUE(doneUnits(folder_.path() + "/units.journal", folder_.path(), report).empty());
    EXPECT_TRUE(has(report, "1,free,")) << report;
}

} // namespace
