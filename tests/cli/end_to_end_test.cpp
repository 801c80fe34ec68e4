// vantorell-cli against vantorell-sim on pseudo-terminals: the commands as a script runs them,
// through the same entry point as the program, judged by exit code, output and what the
// modems hold afterwards.

#include "cli/run.h"
#include "cli/terminal.h"
#include "platform/port_lock.h"
#include "station/jobs.h"
#include "station/serial_line.h"
#include "tests/cli/cli_outcome.h"
#include "tests/cli/cli_process.h"
#include "tests/sim/program_support.h"
#include "tests/support/lock_folder.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/sleeper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The engine's step outcome has the same name.
using clitest::cli;
using clitest::has;
using clitest::Outcome;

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

// Each port says what is behind it; a name that is no port lists what there is.
TEST_F(CliLive, PortsSayWhichAdapterIsBehindEachName) {
    start({"--port", "COM81"});
    const Outcome text = cli({"ports"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_TRUE(has(text.out, "COM81\t/dev/pts/")) << text.out;
    EXPECT_TRUE(has(text.out, "\tsimulated\t(registered)\n")) << text.out;
    const Outcome json = cli({"ports", "--json"});
    EXPECT_TRUE(has(json.out, R"("registered":true,"usb":null,"serial_number":null,"driver":null,)"
                              R"("stable_path":null,"simulated":true})"))
        << json.out;
    const Outcome unknown = cli({"read", "serial:A50285BI"});
    EXPECT_EQ(unknown.code, 3);
    EXPECT_TRUE(has(unknown.err, "serial:A50285BI: no adapter has that serial number; ports: "))
        << unknown.err;
    EXPECT_TRUE(has(unknown.err, "COM81 (/dev/pts/")) << unknown.err;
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

// A modem that goes away in the middle of a write: each change is said to be confirmed, sent
// without confirmation or not sent, never "failed" (those before the loss were taken).
TEST_F(CliLive, AWriteCutShortSaysHowFarItCame) {
    start({"--port", "COM81", "--latency", "60", "--fault", "vanish=650"});
    const Outcome run =
        cli({"set", "COM81", "name=Cut", "pin=0042", "sleep=on", "escape=on", "discoverable=off",
             "role=master", "auto_connect=off", "--baud", "115200", "--json"});
    EXPECT_EQ(run.code, 3) << run.out << run.err;
    EXPECT_TRUE(has(run.out, R"("stopped":"line lost","confirmed":["sleep",)")) << run.out;
    EXPECT_FALSE(has(run.out, R"("not_sent":[])")) << run.out;
    EXPECT_FALSE(has(run.out, R"("failed")")) << run.out;
    EXPECT_TRUE(has(run.err, "COM81: line lost during the save")) << run.err;
}

// Stopped once the new speed went out, before the port followed it: the report says where the
// modem is now and how to reach it there.
TEST_F(CliLive, AWriteStoppedAfterALineSettingSaysWhereTheModemNowIs) {
    start({"--port", "COM81"});
    const JobOptions options;
    std::atomic<bool> stop{false};
    const JobContext ctx{options,
                         [&](const std::string&, char mark, std::string_view text) {
                             if (mark == '>' && text.starts_with("ATL")) {
                                 stop = true; // as Ctrl-C would, right after the command
                             }
                         },
                         &stop};
    Target target;
    ASSERT_FALSE(setValue(target, Key::Name, "Moved"));
    ASSERT_FALSE(setValue(target, Key::Baud, "9600"));
    const PortResult r = programJob("COM81", target, ctx);
    EXPECT_EQ(r.stopped, "interrupted");
    EXPECT_EQ(r.confirmed, std::vector<std::string>{"name"});
    EXPECT_EQ(r.unconfirmed, std::vector<std::string>{"baud"});
    ASSERT_TRUE(r.movedLine);
    EXPECT_EQ(reopenCommand("COM81", *r.movedLine), "vantorell-cli read COM81 --baud 9600");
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
    // The modem's own address in JSON has the form of a bond and a found device: 12 digits.
    const auto at = read.out.find(R"("address":")") + 11;
    const std::string slave = read.out.substr(at, 12);
    ASSERT_EQ(read.out.substr(at + 12, 1), "\"") << read.out;
    ASSERT_TRUE(std::ranges::all_of(slave, [](char c) { return std::isxdigit(c) != 0; }));
    const Outcome search = cli({"search", "COM81", "--json"});
    EXPECT_EQ(search.code, 0) << search.err;
    EXPECT_TRUE(has(search.out, R"(,S","address":")" + slave + "\"")) << search.out;

    const Outcome pair = cli({"pair", "COM81", "COM82", "--json"});
    EXPECT_EQ(pair.code, 0) << pair.err;
    const auto results = lines(pair.out);
    ASSERT_EQ(results.size(), 2u) << pair.out;
    EXPECT_TRUE(has(results[0], R"("bond":")" + slave + R"(","role":"master")")) << results[0];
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

// Connect succeeds only once the link is up. A factory modem is quiet: the result codes the
// connect switches on stay on and are listed with what changed; auto-connect, already on, is not.
TEST_F(CliLive, ConnectSucceedsOnlyWithALink) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--strangers", "0",
           "--connect-time", "300"});
    const Outcome slave = cli({"read", "COM82", "--json"});
    ASSERT_EQ(slave.code, 0) << slave.err;
    const std::string address = slave.out.substr(slave.out.find(R"("address":")") + 11, 12);

    const Outcome asSlave = cli({"connect", "COM81", address, "--json"});
    EXPECT_EQ(asSlave.code, 1) << asSlave.out;
    EXPECT_TRUE(has(asSlave.out, R"("changed":["bond","result_codes"])")) << asSlave.out;
    EXPECT_TRUE(has(asSlave.err, "a slave does not connect")) << asSlave.err;

    ASSERT_EQ(cli({"set", "COM81", "role=master", "bond=000000000000"}).code, 0);
    const Outcome stranger = cli({"connect", "COM81", "00126F0000C1", "--timeout", "1", "--json"});
    EXPECT_EQ(stranger.code, 1) << stranger.out;
    EXPECT_TRUE(has(stranger.out, R"("linked":false)")) << stranger.out;
    EXPECT_TRUE(has(stranger.err, "no link to 0012-6F-0000C1 within 1 s")) << stranger.err;

    const Outcome linked = cli({"connect", "COM81", address, "--json"});
    EXPECT_EQ(linked.code, 0) << linked.err;
    EXPECT_TRUE(has(linked.out, R"("changed":["bond"],"failed":[])")) << linked.out;
    EXPECT_TRUE(has(linked.out, R"("linked":true)")) << linked.out;
}

} // namespace

namespace {

TEST_F(CliLive, TermSendsTypedLinesAndLogsBothDirections) {
    start({"--port", "COM81"});
    CliOptions options;
    options.hex = true;
    options.log = folder() + "/term.log";
    const JobOptions jobOptions;
    const JobContext ctx{jobOptions, {}, nullptr};
    std::istringstream typed("AT\r\nATB?\n");
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runTerminal("COM81", options, ctx, typed, out, err), 0) << err.str();
    EXPECT_TRUE(has(err.str(), "Connected to COM81 (")) << err.str();
    EXPECT_TRUE(has(out.str(), "< 41 54 0D 0A\n")) << out.str(); // the echo of "AT"
    // Exactly the bytes sent: the typed CR is not doubled, the one sent is shown.
    EXPECT_TRUE(has(out.str(), "> 41 54 0D\n")) << out.str();
    std::ifstream logFile(options.log);
    const std::string log((std::istreambuf_iterator<char>(logFile)), {});
    EXPECT_TRUE(has(log, "> 41 54 0D\n")) << log;
    EXPECT_TRUE(has(log, "> 41 54 42 3F 0D\n")) << log;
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

namespace {

using namespace std::chrono_literals;

// The program as a user runs it, its input a pipe left open as a terminal would be.
class CliProcessLive : public CliLive {
protected:
    // Starts `term PORT` and waits until its banner says the port is open.
    void startTerm(const std::string& port) {
        term_.emplace(folder(), std::vector<std::string>{"term", port});
        ASSERT_TRUE(simtest::eventually([&] { return has(term_->errors(), "Ctrl-C ends"); }, 3s))
            << term_->errors();
    }

    std::optional<CliProcess> term_;
};

struct EndingSignal {
    const char* name;
    int number;
    int status;
    friend void PrintTo(const EndingSignal& s, std::ostream* os) { *os << s.name; }
};

class TermSignal : public CliProcessLive, public testing::WithParamInterface<EndingSignal> {};

TEST_P(TermSignal, EndsTheTerminalAtOnceWithItsStatusAndFreesThePort) {
    start({"--port", "COM81"});
    term_.emplace(folder(), std::vector<std::string>{"term", "COM81"});
    term_->type("AT\n");
    ASSERT_TRUE(simtest::eventually([&] { return has(term_->output(), "< AT"); }, 3s))
        << term_->output();
    term_->signal(GetParam().number);
    EXPECT_EQ(term_->wait(2s), GetParam().status) << term_->errors();
    const Outcome read = cli({"read", "COM81"});
    EXPECT_EQ(read.code, 0) << read.err;
}

INSTANTIATE_TEST_SUITE_P(Signals, TermSignal,
                         testing::Values(EndingSignal{"Interrupt", SIGINT, 130},
                                         EndingSignal{"Terminate", SIGTERM, 143},
                                         EndingSignal{"HangUp", SIGHUP, 129}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(CliProcessLive, AModemGoneWhileTheTerminalIdlesEndsItAtOnce) {
    start({"--port", "COM81", "--fault", "vanish=1500"});
    ASSERT_NO_FATAL_FAILURE(startTerm("COM81"));
    EXPECT_EQ(term_->wait(3s), 3) << term_->errors();
    EXPECT_TRUE(has(term_->errors(), "vantorell-cli: COM81: the line went away\n"))
        << term_->errors();
}

// Ctrl-C in the middle of a write to two modems: each says how far it came, none blames the
// modem for what was never sent.
TEST_F(CliProcessLive, AnInterruptedWriteSaysPerPortHowFarItCame) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--latency", "80"});
    CliProcess write(folder(),
                     {"set", "COM81", "COM82", "sleep=on", "name=Cut", "pin=0042", "escape=on",
                      "role=master", "--baud", "115200", "--trace", "--json"});
    ASSERT_TRUE(simtest::eventually([&] { return has(write.errors(), "> ATN=Cut"); }, 5s))
        << write.errors();
    write.signal(SIGINT);
    EXPECT_EQ(write.wait(3s), 130) << write.errors();
    const auto results = lines(write.output());
    ASSERT_EQ(results.size(), 2u) << write.output();
    for (const auto& r : results) {
        EXPECT_TRUE(has(r, R"("stopped":"interrupted")")) << r;
        EXPECT_FALSE(has(r, R"("not_sent":[])")) << r;
    }
    EXPECT_TRUE(has(write.errors(), "COM81: interrupted during the save")) << write.errors();
}

TEST_F(CliProcessLive, AnInterruptedCommandEndsWithTheInterruptsStatus) {
    start({"--port", "COM81", "--search-time", "10000"});
    CliProcess search(folder(), {"search", "COM81", "--trace"});
    ASSERT_TRUE(simtest::eventually([&] { return has(search.errors(), "< Inquiry Results:"); }, 3s))
        << search.errors();
    search.signal(SIGINT);
    EXPECT_EQ(search.wait(3s), 130) << search.errors();
    EXPECT_TRUE(has(search.errors(), "interrupted; the search was cancelled")) << search.errors();
}

// A UART that cannot make some speeds, over the simulated modem's pseudo-terminal.
struct RefusedSpeeds {
    explicit RefusedSpeeds(std::vector<uint32_t> rates) { SerialLine::refuseSpeeds(rates); }
    ~RefusedSpeeds() { SerialLine::refuseSpeeds({}); }
    RefusedSpeeds(const RefusedSpeeds&) = delete;
    RefusedSpeeds& operator=(const RefusedSpeeds&) = delete;
};

// Refused speeds are skipped, the usual first one included; every other speed and framing is
// still tried, and no message claims a refused speed was tried.
TEST_F(CliLive, SpeedsThePortRefusesAreSkippedAndNamed) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--baud", "57600", "--fault",
           "silent@2"});
    const RefusedSpeeds refused({115200, 921600, 230400});
    const Outcome read = cli({"read", "COM81", "--json"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_TRUE(has(read.out, R"("baud":57600,)")) << read.out;
    const Outcome found = cli({"find", "COM81", "--json"});
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_TRUE(has(found.out, R"("line":{"baud":57600,"parity":"none","stop_bits":1})"))
        << found.out;

    const Outcome silent = cli({"read", "COM82"});
    EXPECT_EQ(silent.code, 3);
    EXPECT_TRUE(has(silent.err, "no modem answered at 460800, 57600, 38400, 19200, 9600 bit/s 8N1 "
                                "(skipped 115200, 921600, 230400 bit/s: the port cannot take"))
        << silent.err;
    const Outcome rescue = cli({"find", "COM82", "--stop-bits", "1", "--parity", "none"});
    EXPECT_EQ(rescue.code, 3);
    EXPECT_TRUE(has(rescue.err, "at 460800, 57600, 38400, 19200, 9600, 1200, 2400, 4800 bit/s"))
        << rescue.err;
    EXPECT_TRUE(has(rescue.err, "skipped 115200, 921600, 230400 bit/s")) << rescue.err;
    const Outcome given = cli({"read", "COM81", "--baud", "921600"});
    EXPECT_EQ(given.code, 3);
    EXPECT_TRUE(has(given.err, "COM81: the port cannot take 921600 bit/s; nothing was sent"))
        << given.err;
}

// The machine's first UART, when there is one to open: nothing is attached, so no modem answers;
// speeds its clock cannot make are skipped and named, never an abort.
TEST(CliOnAUart, ProbingTheFirstSerialPortEndsWithNoModem) {
    const std::string device = "/dev/ttyS0";
    {
        SerialDevice uart;
        if (uart.open(device) != 0) {
            GTEST_SKIP() << device << " is missing or cannot be opened here";
        }
    }
    const Outcome read = cli({"read", device});
    EXPECT_EQ(read.code, 3);
    EXPECT_TRUE(has(read.err, device + ": no modem answered at 115200")) << read.err;
    EXPECT_FALSE(has(read.err, "): cannot take")) << read.err;
    const auto skipped = read.err.find("(skipped ");
    if (skipped != std::string::npos) {
        const std::string tried = read.err.substr(0, skipped);
        const auto rates = read.err.substr(skipped, read.err.find(" bit/s", skipped) - skipped);
        for (const char* rate : {"921600", "460800", "230400"}) {
            EXPECT_FALSE(has(rates, rate) && has(tried, rate)) << rate << " both tried and skipped";
        }
    }
}

// A port that cannot be opened, and one whose modem does not answer, are not "no modem".
TEST_F(CliLive, ProbedPortsSayWhyNoModemWasSeen) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--fault", "silent@2"});
    SerialDevice held;
    ASSERT_EQ(held.open(runtime_.ports() + "/COM81"), 0);
    const Outcome text = cli({"ports", "--probe"});
    EXPECT_EQ(text.code, 0) << text.err;
    EXPECT_TRUE(has(text.out, "\tcannot open: in use")) << text.out;
    EXPECT_TRUE(has(text.out, "\tno answer at 115200, 921600")) << text.out;
    EXPECT_TRUE(has(text.out, "bit/s 8N1 (try find)\n")) << text.out;
    const Outcome json = cli({"ports", "--probe", "--json"});
    EXPECT_TRUE(has(json.out, R"("answers":false,"address":"","error":"cannot open: in use)"))
        << json.out;
    EXPECT_TRUE(has(json.out, R"("answers":false,"address":"","error":"no answer at 115200)"))
        << json.out;
}

// A modem slower than a probe try's wait: found when --timeout gives it the time, and credited
// to the framing it answered, not to the one on the line when its answer came.
TEST_F(CliLive, ASlowModemIsFoundWithTheTimeoutAndAtItsOwnFraming) {
    start({"--port", "COM81", "--latency", "150"});
    const Outcome read = cli({"read", "COM81", "--timeout", "1", "--json"});
    EXPECT_EQ(read.code, 0) << read.err;
    const Outcome found = cli({"find", "COM81", "--json"});
    EXPECT_EQ(found.code, 0) << found.err;
    EXPECT_TRUE(has(found.out, R"("baud":115200,"parity":"none","stop_bits":1,)")) << found.out;
    EXPECT_TRUE(has(found.out, R"("line":{"baud":115200,"parity":"none","stop_bits":1})"))
        << found.out;
}

// After pair the master passes what it is sent to the slave: read says it may be linked and how
// to get it back; the escape sequence, sent raw with its silences, does; read then works and
// reports the link it keeps.
TEST_F(CliLive, ALinkedModemIsReportedAndAnEscapeSequenceTakesItBack) {
    start({"--modems", "2", "--port", "COM81", "--port", "COM82", "--strangers", "0",
           "--connect-time", "1", "--escape", "on", "--quiet", "off"});
    const Outcome pair = cli({"pair", "COM81", "COM82", "--json"});
    ASSERT_EQ(pair.code, 0) << pair.err;
    ASSERT_TRUE(has(pair.out, R"("linked":true)")) << pair.out;
    const Outcome linked = cli({"read", "COM81"});
    EXPECT_EQ(linked.code, 3);
    EXPECT_TRUE(has(linked.err, "linked to another")) << linked.err;
    EXPECT_TRUE(has(linked.err, "`vantorell-cli send --raw COM81 +++`")) << linked.err;
    const Outcome escape = cli({"send", "--raw", "COM81", "+++", "--json"});
    EXPECT_EQ(escape.code, 0) << escape.err;
    EXPECT_TRUE(has(escape.out, R"("sent":[{"line":"+++","answer":["OK"]}])")) << escape.out;
    const Outcome read = cli({"read", "COM81", "--json"});
    EXPECT_EQ(read.code, 0) << read.err;
    EXPECT_TRUE(has(read.out, R"("linked":true)")) << read.out;
    EXPECT_TRUE(has(read.out, R"("role":"master")")) << read.out;
}

} // namespace
