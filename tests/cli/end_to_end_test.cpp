// vantorell-cli against vantorell-sim on pseudo-terminals: the commands as a script runs them,
// through the same entry point as the program, judged by exit code, output and what the
// modems hold afterwards.

#include "cli/run.h"
#include "cli/terminal.h"
#include "platform/port_lock.h"
#include "tests/sim/program_support.h"
#include "tests/support/lock_folder.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/sleeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

Outcome cli(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runCli(args, out, err);
    return {code, out.str(), err.str()};
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One JSON line per port, in the order of the ports.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> all;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        all.push_back(line);
    }
    return all;
}

class CliLive : public testing::Test {
protected:
    void start(std::vector<std::string> args) {
        sim_.emplace(folder(), std::move(args));
        ASSERT_TRUE(sim_->running()) << sim_->errors();
    }
    std::string folder() const { return runtime_.ports().substr(0, runtime_.ports().rfind('/')); }
    std::string profile(const std::string& text) {
        const std::string path = folder() + "/bench.vtl";
        std::ofstream(path) << text;
        return path;
    }

    ScopedRuntimeDir runtime_;
    std::optional<simtest::SimProcess> sim_;
};

TEST_F(CliLive, ReadGivesTypedJsonAndTextByComNameOrDevice) {
    start({"--port", "COM81", "--name", "Lab 1", "--quiet", "off"});
    const Outcome json = cli({"read", "COM81", "--json"});
    EXPECT_EQ(json.code, 0) << json.err;
    EXPECT_TRUE(has(json.out, R"("port":"COM81","device":"/dev/pts/)")) << json.out;
    EXPECT_TRUE(has(json.out, R"("ok":true)"));
    EXPECT_TRUE(has(json.out, R"("settings":{"name":"Lab 1","pin":"5827","bond":"000000000000",)"
                              R"("role":"slave","baud":115200,"parity":"none","stop_bits":1,)"
                              R"("echo":true,"result_codes":true,)"))
        << json.out;
    const std::string device = std::filesystem::read_symlink(runtime_.ports() + "/COM81");
    const Outcome text = cli({"read", device});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_TRUE(has(text.out, "name          Lab 1")) << text.out;
}

TEST_F(CliLive, WriteProgramsSeveralModemsAtOnceAndSendsOnlyDifferences) {
    start({"--modems", "3", "--port", "COM81", "--port", "COM82", "--port", "COM83"});
    const std::string path =
        profile("[INFORMATION]\r\nDEVICE NAME=Bench\r\nDEVICE PIN CODE=0042\r\n"
                "DEVICE REMOTE BOND ADDRESS=0012-34-56789a\r\n"
                "[MODEM SETTING]\r\nATR=0\r\n");
    const Outcome first = cli({"write", "COM81", "COM82", "COM83", "--profile", path, "--json"});
    EXPECT_EQ(first.code, 0) << first.err;
    const auto results = lines(first.out);
    ASSERT_EQ(results.size(), 3u) << first.out;
    for (const auto& r : results) {
        EXPECT_TRUE(has(r, R"("changed":["bond","name","pin","role"],"failed":[])")) << r;
        EXPECT_TRUE(has(r, R"("name":"Bench","pin":"0042","bond":"00123456789A","role":"master")"));
    }
    const Outcome again = cli({"write", "COM82", "--profile", path, "--json"});
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_TRUE(has(again.out, R"("changed":[],"failed":[])")) << again.out;
}

TEST_F(CliLive, AModemThatIgnoresACommandFailsVerification) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--fault", "ignore-P@2"});
    const Outcome run = cli({"set", "COM81", "COM82", "pin=0042", "name=Two", "--json"});
    EXPECT_EQ(run.code, 1);
    const auto results = lines(run.out);
    ASSERT_EQ(results.size(), 2u) << run.out;
    EXPECT_TRUE(has(results[0], R"("ok":true)")) << results[0];
    EXPECT_TRUE(has(results[1], R"("ok":false)")) << results[1];
    EXPECT_TRUE(has(results[1], R"("changed":["name","pin"],"failed":["pin"])")) << results[1];
    EXPECT_TRUE(has(run.err, "COM82")) << run.err;
    EXPECT_TRUE(has(run.err, "pin")) << run.err;
}

// Back to factory values, line settings included: the port follows the modem to 115200 bit/s.
TEST_F(CliLive, ResetRestoresFactoryValuesFromAnySpeed) {
    start({"--port", "COM81", "--baud", "9600"});
    ASSERT_EQ(cli({"set", "COM81", "name=Lab", "role=master"}).code, 0);
    const Outcome reset = cli({"reset", "COM81", "--json"});
    EXPECT_EQ(reset.code, 0) << reset.err;
    EXPECT_TRUE(has(reset.out, R"("changed":["name","role","baud"],"failed":[])")) << reset.out;
    EXPECT_TRUE(has(reset.out, R"("name":"VANTORELL","pin":"5827")")) << reset.out;
}

TEST_F(CliLive, LineSettingsChangeLastAndTheLineFollows) {
    start({"--port", "COM81"});
    const Outcome run = cli({"set", "COM81", "baud=9600", "stop_bits=2", "name=Slow", "--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(has(run.out, R"("changed":["name","baud","stop_bits"],"failed":[])")) << run.out;
    const Outcome read = cli({"read", "COM81", "--baud", "9600", "--stop-bits", "2", "--json"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_TRUE(has(read.out, R"("baud":9600,"parity":"none","stop_bits":2)")) << read.out;
    // At one stop bit the modem no longer answers.
    EXPECT_EQ(cli({"read", "COM81", "--baud", "9600", "--timeout", "0.3"}).code, 3);
}

TEST_F(CliLive, FindRescuesAModemWithEchoAndResultCodesOff) {
    start({"--port", "COM81", "--baud", "9600", "--stop-bits", "2", "--echo", "off", "--quiet",
           "on"});
    const Outcome found = cli({"find", "COM81", "--parity", "none", "--fix", "--json"});
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_TRUE(has(found.out, R"("line":{"baud":9600,"parity":"none","stop_bits":2},)"
                               R"("echo":false,"result_codes":false)"))
        << found.out;
    EXPECT_TRUE(has(found.out, R"("changed":["echo","result_codes"],"failed":[])")) << found.out;
    const Outcome read = cli({"read", "COM81", "--baud", "9600", "--stop-bits", "2", "--json"});
    EXPECT_TRUE(has(read.out, R"("echo":true,"result_codes":true)")) << read.out;
}

TEST_F(CliLive, ExitCodesForUsageProfileAndMissingModems) {
    start({"--port", "COM81", "--fault", "silent"});
    EXPECT_EQ(cli({"read"}).code, 2);
    const Outcome bad = cli({"write", "COM81", "--profile", profile("[MODEM SETTING]\nATE=5\n")});
    EXPECT_EQ(bad.code, 2);
    EXPECT_TRUE(has(bad.err, "[MODEM SETTING] ATE=5")) << bad.err;
    EXPECT_TRUE(has(bad.err, "nothing was sent")) << bad.err;
    const Outcome silent = cli({"read", "COM81", "--baud", "115200", "--timeout", "0.2"});
    EXPECT_EQ(silent.code, 3);
    EXPECT_TRUE(has(silent.err, "COM81: no modem answered")) << silent.err;
    const Outcome missing = cli({"read", "COM99"});
    EXPECT_EQ(missing.code, 3);
    EXPECT_TRUE(has(missing.err, "COM99: no such port")) << missing.err;
}

// Another program's lock keeps the port from us, named; once that program is gone its lock is
// stale, and ours is gone again when the command is done.
TEST_F(CliLive, HonoursLockFilesAndLeavesNoneBehind) {
    start({"--port", "COM81"});
    const std::string device = std::filesystem::canonical(runtime_.ports() + "/COM81").string();
    const ScopedLockFolder locks;
    const std::string lock = (locks.path() / port_lock::fileName(device)).string();
    auto other = std::make_unique<Sleeper>();
    std::ofstream(lock) << "      " << other->pid() << "\n";

    const Outcome locked = cli({"read", "COM81"});
    EXPECT_NE(locked.code, 0);
    EXPECT_TRUE(has(locked.err, "COM81 (" + device +
                                    "): cannot be opened: locked by sleep (process " +
                                    std::to_string(other->pid()) + "; lock file " + lock + ")"))
        << locked.err;
    other.reset();

    const Outcome read = cli({"read", "COM81"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_FALSE(std::filesystem::exists(lock));
}

// Links in a folder others may write are passed over on purpose; a missing name says so.
TEST_F(CliLive, SaysWhyTheNamesOfAnUntrustedPortsFolderAreMissing) {
    start({"--port", "COM81"});
    std::filesystem::permissions(runtime_.ports(), std::filesystem::perms::all);
    const std::string why = "the ports folder is not used: " + runtime_.ports() +
                            " is writable by others: chmod 700 " + runtime_.ports();
    const Outcome missing = cli({"read", "COM81"});
    EXPECT_EQ(missing.code, 3);
    EXPECT_TRUE(has(missing.err, "COM81: no such port (" + why + "); `vantorell-cli ports`"))
        << missing.err;
    const Outcome listed = cli({"ports"});
    EXPECT_EQ(listed.code, 0);
    EXPECT_TRUE(has(listed.err, why)) << listed.err;
    EXPECT_FALSE(has(listed.out, "COM81")) << listed.out;
}

} // namespace

namespace {

TEST_F(CliLive, SearchFindsTheOtherModemAndPairBondsEachToTheOther) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--search-time", "300",
           "--strangers", "0", "--connect-time", "60000"});
    const Outcome read = cli({"read", "COM82", "--json"});
    ASSERT_EQ(read.code, 0) << read.err;
    const auto at = read.out.find(R"("address":")") + 11;
    const std::string slave = read.out.substr(at, 14);
    const Outcome search = cli({"search", "COM81", "--json"});
    EXPECT_EQ(search.code, 0) << search.err;
    EXPECT_TRUE(has(search.out, slave + ",S")) << search.out;

    const Outcome pair = cli({"pair", "COM81", "COM82", "--json"});
    EXPECT_EQ(pair.code, 0) << pair.err;
    const auto results = lines(pair.out);
    ASSERT_EQ(results.size(), 2u) << pair.out;
    std::string plain = slave;
    plain.erase(std::remove(plain.begin(), plain.end(), '-'), plain.end());
    EXPECT_TRUE(has(results[0], R"("bond":")" + plain + R"(","role":"master")")) << results[0];
    EXPECT_TRUE(has(results[1], R"("role":"slave")")) << results[1];
    EXPECT_TRUE(has(results[1], R"("failed":[])")) << results[1];
}

// A master that links as soon as it is programmed answers nothing more: what it passes on to
// the slave proves the pairing, and nothing waits for an answer that cannot come.
TEST_F(CliLive, PairOfModemsThatLinkAtOnceEndsWithTheLink) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--strangers", "0",
           "--connect-time", "1"});
    const Outcome pair = cli({"pair", "COM81", "COM82", "--json"});
    EXPECT_EQ(pair.code, 0) << pair.err;
    const auto results = lines(pair.out);
    ASSERT_EQ(results.size(), 2u) << pair.out;
    EXPECT_TRUE(has(results[0], R"("linked":true)")) << results[0];
    EXPECT_TRUE(has(results[1], R"("failed":[])")) << results[1];
}

// A factory modem echoes and sends no result codes: the connect's wait for "OK" must not
// depend on a search having switched them on first.
TEST_F(CliLive, ConnectWithoutASearchEndsOnAQuietModem) {
    start({"--port", "COM81", "--strangers", "0"});
    const Outcome connect = cli({"connect", "COM81", "00126F0000C1", "--json"});
    EXPECT_EQ(connect.code, 0) << connect.err;
    EXPECT_TRUE(has(connect.out, R"("failed":[])")) << connect.out;
}

} // namespace

namespace {

TEST_F(CliLive, TermSendsTypedLinesAndLogsBothDirections) {
    start({"--port", "COM81"});
    CliOptions options;
    options.hex = true;
    options.log = folder() + "/term.log";
    const JobContext ctx{options, {}, nullptr};
    std::istringstream typed("AT\r\nATB?\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runTerminal("COM81", ctx, typed, out, err), 0) << err.str();
    EXPECT_TRUE(has(out.str(), "< 41 54 0D 0A\n")) << out.str(); // the echo of "AT"
    std::ifstream logFile(options.log);
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_TRUE(has(log, "> 41 54\n")) << log;
    EXPECT_TRUE(has(log, "> 41 54 42 3F\n")) << log;
}

} // namespace

namespace {

TEST_F(CliLive, PacedRunsTheWindowsOwnWalks) {
    start({"--port", "COM81"});
    const Outcome run = cli({"set", "COM81", "name=Paced", "--paced", "--json"});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_TRUE(has(run.out, R"("changed":["name"],"failed":[])")) << run.out;
    EXPECT_TRUE(has(run.out, R"("name":"Paced")")) << run.out;
}

} // namespace
