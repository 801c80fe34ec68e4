// vantorell-cli doctor against vantorell-sim: each state of a modem gives its verdict and the
// command line that opens it; another program holding the port is a warning and the port is
// tried all the same, while a live lock keeps it closed.

#include "cli/run.h"
#include "tests/cli/cli_outcome.h"
#include "tests/sim/program_support.h"
#include "tests/support/child_process.h"
#include "tests/support/lock_folder.h"
#include "tests/support/runtime_dir.h"
#include "tests/support/sleeper.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>

namespace {

// The engine's step outcome has the same name.
using clitest::cli;
using clitest::has;
using clitest::Outcome;

struct SimState {
    const char* name;
    std::vector<std::string> sim;
    int code;
    const char* verdict; // the start of COM81's verdict line
    const char* modem;   // part of its modem line; empty: none expected
    const char* command; // the command it suggests; empty: none
};

const SimState kStates[] = {
    {"Factory",
     {},
     0,
     "verdict  ok   a modem answers at 115200 8N1 and nothing blocks it",
     "echo on, result codes off",
     "vantorell-cli read COM81 --baud 115200"},
    {"EchoOff",
     {"--echo", "off"},
     0,
     "verdict  ok   a modem answers at 115200 8N1",
     "echo off, result codes off",
     "vantorell-cli read COM81 --baud 115200"},
    {"ResultCodesOn",
     {"--quiet", "off"},
     0,
     "verdict  ok   a modem answers at 115200 8N1",
     "echo on, result codes on",
     "vantorell-cli read COM81 --baud 115200"},
    {"At9600With2StopBits",
     {"--baud", "9600", "--stop-bits", "2"},
     0,
     "verdict  ok   a modem answers at 9600 8N2",
     "echo on",
     "vantorell-cli read COM81 --baud 9600 --stop-bits 2"},
    {"Garbage",
     {"--fault", "garbage"},
     1,
     "verdict  FAIL the modem answers at 115200 8N1, but bytes that are not text",
     "echo and result codes unclear (noise)",
     "vantorell-cli read COM81 --baud 115200"},
    {"Silent",
     {"--fault", "silent"},
     1,
     "verdict  FAIL no answer at any speed and framing",
     "",
     ""},
};

void PrintTo(const SimState& row, std::ostream* os) {
    *os << row.name;
}

class DoctorLive : public testing::Test {
protected:
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--port", "COM81"});
        sim_.emplace(runtime_.ports().substr(0, runtime_.ports().rfind('/')), std::move(args));
        ASSERT_TRUE(sim_->running()) << sim_->errors();
    }
    std::string device() const {
        return std::filesystem::read_symlink(runtime_.ports() + "/COM81");
    }

    ScopedRuntimeDir runtime_;
    ScopedLockFolder locks_;
    std::optional<simtest::SimProcess> sim_;
};

class DoctorStates : public DoctorLive, public testing::WithParamInterface<SimState> {};

TEST_P(DoctorStates, EndsWithTheCauseAndTheCommandThatOpensTheModem) {
    const SimState& s = GetParam();
    start(s.sim);
    const Outcome r = cli({"doctor", "COM81"});
    EXPECT_EQ(r.code, s.code) << r.out << r.err;
    EXPECT_TRUE(has(r.out, "COM81  port     ok   /dev/pts/")) << r.out;
    EXPECT_TRUE(has(r.out, "COM81  access   ok   ")) << r.out;
    EXPECT_TRUE(has(r.out, "COM81  " + std::string(s.verdict))) << r.out;
    if (*s.modem != '\0') {
        EXPECT_TRUE(has(r.out, s.modem)) << r.out;
    }
    if (*s.command != '\0') {
        EXPECT_TRUE(has(r.out, "COM81  command  info " + std::string(s.command) + "\n")) << r.out;
    } else {
        EXPECT_FALSE(has(r.out, "command  info")) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Sim, DoctorStates, testing::ValuesIn(kStates),
                         [](const auto& row) { return std::string(row.param.name); });

// Probed side by side, each of two linked modems carries the other's requests.
TEST_F(DoctorLive, SaysThatPairedModemsAreLinkedAndHowToGetOneBack) {
    start({"--modems", "2", "--port", "COM82", "--strangers", "0", "--connect-time", "1"});
    ASSERT_EQ(cli({"pair", "COM81", "COM82"}).code, 0);
    const Outcome r = cli({"doctor", "COM81", "COM82", "--json"});
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_TRUE(has(r.out, R"({"port":"COM81","check":"verdict","status":"fail","text":"linked)"))
        << r.out;
    EXPECT_TRUE(has(r.out, R"("command":"vantorell-cli send --raw COM81 +++"})")) << r.out;
}

// Another program that has the device open, each time in a state of its own: it is a warning,
// and the verdict follows what trying the port showed.
struct HeldCase {
    const char* name;
    std::vector<std::string> sim;
    const char* holder; // shell line run with the device on its standard input; ends as sleep
    int code;
    const char* verdict; // the start of the verdict line; "%" stands for the holder's number
    const char* fix;     // part of the verdict's fix; empty: none expected
};

const HeldCase kHeld[] = {
    {"DoesNotStopAModemFromAnswering",
     {},
     "exec sleep 30",
     0,
     "verdict  ok   a modem answers at 115200 8N1 and nothing blocks it",
     ""},
    {"IsSuspectedWhenNothingAnswers",
     {"--fault", "silent"},
     "exec sleep 30",
     1,
     "verdict  FAIL no answer at any speed and framing",
     "fix: sleep (process %) has the port open too and may have read the replies: close that "
     "program, or end it (kill %), and check again; else check the cable"},
    {"IsNamedWhenItKeepsTheOpenOut",
     {},
     "flock 0 && exec sleep 30",
     3,
     "verdict  FAIL the port cannot be opened now: in use by sleep (process %)",
     "fix: close that program, or end it: kill %"},
};

void PrintTo(const HeldCase& row, std::ostream* os) {
    *os << row.name;
}

std::string withPid(std::string text, pid_t pid) {
    for (size_t at = text.find('%'); at != std::string::npos; at = text.find('%', at)) {
        text.replace(at, 1, std::to_string(pid));
    }
    return text;
}

std::string programName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

class DoctorHeld : public DoctorLive, public testing::WithParamInterface<HeldCase> {};

TEST_P(DoctorHeld, AnotherProgramWithThePortOpen) {
    const HeldCase& c = GetParam();
    start(c.sim);
    const int fd = ::open(device().c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ChildProcess shell({"/bin/sh", "-c", c.holder}, fd);
    ::close(fd);
    const pid_t holder = shell.pid();
    ASSERT_GT(holder, 0);
    // The shell becomes sleep once it has done all it was to do with the device.
    EXPECT_TRUE(simtest::eventually([&] { return programName(holder) == "sleep"; },
                                    std::chrono::seconds(3)));
    const Outcome r = cli({"doctor", "COM81"});
    shell.kill();

    EXPECT_EQ(r.code, c.code) << r.out;
    EXPECT_TRUE(has(r.out, withPid("COM81  users    warn in use by sleep (process %): what it "
                                   "reads from the port is lost to this tool\n",
                                   holder)))
        << r.out;
    EXPECT_TRUE(has(r.out, withPid("fix: if the modem's replies go missing, close that program, "
                                   "or end it: kill %\n",
                                   holder)));
    // The simulator keeps the device open too, from the other end of the pseudo-terminal.
    EXPECT_TRUE(has(
        r.out, withPid("users    info vantorell-sim (process %) holds the other end", sim_->pid())))
        << r.out;
    EXPECT_FALSE(has(r.out, "warn in use by vantorell-sim")) << r.out;
    EXPECT_EQ(has(r.out, "COM81  modem    ok   answers at 115200 8N1"), c.code == 0) << r.out;
    EXPECT_EQ(has(r.out, "COM81  open     FAIL"), c.code == 3) << r.out;
    EXPECT_TRUE(has(r.out, "COM81  " + withPid(c.verdict, holder))) << r.out;
    if (*c.fix != '\0') {
        EXPECT_TRUE(has(r.out, withPid(c.fix, holder))) << r.out;
    }
}

INSTANTIATE_TEST_SUITE_P(Sim, DoctorHeld, testing::ValuesIn(kHeld),
                         [](const auto& row) { return std::string(row.param.name); });

// A live lock file keeps our own open out: the open is tried, refused, and the verdict names
// the lock's owner. Once its owner has ended, the lock is stale and only a warning.
TEST_F(DoctorLive, ALiveLockKeepsThePortClosedAndAStaleOneIsAWarning) {
    start({});
    const std::string lockFile = (locks_.path() / "LCK..").string() +
                                 device().substr(5).replace(device().substr(5).find('/'), 1, "_");
    {
        Sleeper other;
        const std::string owner = "locked by sleep (process " + std::to_string(other.pid());
        std::ofstream(lockFile) << "      " << other.pid() << "\n";
        const Outcome locked = cli({"doctor", "COM81"});
        EXPECT_EQ(locked.code, 3);
        EXPECT_TRUE(has(locked.out, "users    FAIL " + owner)) << locked.out;
        EXPECT_TRUE(has(locked.out, "COM81  open     FAIL")) << locked.out;
        EXPECT_TRUE(has(locked.out, "verdict  FAIL the port cannot be opened now: " + owner))
            << locked.out;
        EXPECT_FALSE(has(locked.out, " reply ")) << locked.out;
    } // the sleeper has ended: its lock is stale now
    const Outcome stale = cli({"doctor", "COM81"});
    EXPECT_EQ(stale.code, 0) << stale.out;
    EXPECT_TRUE(has(stale.out, "lock     warn stale lock file " + lockFile)) << stale.out;
}

// A device of root:dialout 0660 checked by a user outside that group: the doctor names owner,
// group and mode, and the line that lets the user in. Needs root to make the user and hand the
// device over; skipped elsewhere.
TEST_F(DoctorLive, AUserOutsideTheDevicesGroupIsToldHowToJoinIt) {
    if (::geteuid() != 0 || ::access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "needs root and setpriv";
    }
    const char* user = "vantorell-doctor";
    if (::getpwnam(user) == nullptr && ChildProcess({"useradd", "--system", "--no-create-home",
                                                     "--shell", "/usr/sbin/nologin", user})
                                               .wait(std::chrono::seconds(30)) != 0) {
        GTEST_SKIP() << "cannot make the user " << user;
    }
    start({});
    const group* dialout = ::getgrnam("dialout");
    ASSERT_NE(dialout, nullptr);
    ASSERT_EQ(::chown(device().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(device().c_str(), 0660), 0);

    const std::string output = locks_.path().string() + "/doctor-as-user.txt";
    const std::string who = std::string("--reuid=") + user;
    const std::string whose = std::string("--regid=") + user;
    ChildProcess doctor(
        {"/usr/bin/setpriv", who, whose, "--clear-groups", VANTORELL_CLI_PATH, "doctor", device()},
        -1, output);
    ASSERT_TRUE(doctor.started());
    const int status = doctor.wait(std::chrono::seconds(60));
    const std::string out = doctor.output();
    EXPECT_EQ(status, 3) << out;
    EXPECT_TRUE(has(out, "access   FAIL")) << out;
    EXPECT_TRUE(has(out, device() + " is root:dialout 0660")) << out;
    EXPECT_TRUE(has(out, "usermod -aG dialout")) << out;
}

TEST_F(DoctorLive, AMissingPortListsTheCandidatesAndAUdevRuleNeedsAUsbAdapter) {
    start({});
    const Outcome missing = cli({"doctor", "COM99"});
    EXPECT_EQ(missing.code, 3);
    EXPECT_TRUE(has(missing.out, "COM99  port     FAIL COM99: ")) << missing.out;
    EXPECT_TRUE(has(missing.out, "COM81 (/dev/pts/")) << missing.out;
    const Outcome rule = cli({"doctor", "--udev-rule", "COM81"});
    EXPECT_EQ(rule.code, 1);
    EXPECT_TRUE(has(rule.err, "COM81: no udev rule: a simulated modem's")) << rule.err;
    EXPECT_EQ(cli({"doctor", "--udev-rule", "COM81", "COM82"}).code, 2);
}

} // namespace
