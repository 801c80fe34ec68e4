// vantorell-sim as a user runs it: pseudo-terminals behind registered COM names.

#include "program_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace simtest {
namespace {

using namespace std::chrono_literals;

// The modem echoes the command's "\r" as "\r\n", then sends its result code; the code appears when
// quiet is off.
constexpr std::string_view kEchoAndOk = "AT\r\nOK\r\n";

void sendLine(int fd, std::string_view text) {
    // A failed ASSERT leaves this helper alone; the calling test carries on.
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
}

TEST(Program, AnswersAtItsSpeedAndIsSilentAtAnother) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--quiet", "off", "--port", "COM7"});
    ASSERT_TRUE(sim.running()) << sim.errors();
    EXPECT_NE(sim.output().find("COM7"), std::string::npos);

    const int fd = openLine(folder.ports() + "/COM7", 115200);
    ASSERT_GE(fd, 0);
    sendLine(fd, "AT\r");
    EXPECT_EQ(readUntil(fd, kEchoAndOk, 1s), kEchoAndOk);
    close(fd);

    // Each pair has one setting wrong: the speed with the usual stop bit, then the right speed
    // with two stop bits.
    for (auto [baud, twoStops] : {std::pair{9600u, false}, std::pair{115200u, true}}) {
        const int wrong = openLine(folder.ports() + "/COM7", baud, twoStops);
        sendLine(wrong, "AT\r");
        // "never" is a text that does not come, so the read lasts the full 300 ms and returns
        // whatever arrived, which must be nothing.
        EXPECT_EQ(readUntil(wrong, "never", 300ms), "") << baud << (twoStops ? " 8N2" : "");
        close(wrong);
    }
    EXPECT_NE(sim.output().find("no answer"), std::string::npos);
}

TEST(Program, SpeedChangeTakesEffectAfterTheAnswer) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--quiet", "off"});
    int fd = openLine(folder.ports() + "/COM11", 115200);
    // The OK still comes at 115200. The next AT at that speed gets silence, and the same command
    // after reopening at 9600 is answered, so the switch falls between the answer and the next
    // command.
    sendLine(fd, "ATL1\r");
    EXPECT_EQ(readUntil(fd, "OK\r\n", 1s), "ATL1\r\nOK\r\n");
    sendLine(fd, "AT\r");
    EXPECT_EQ(readUntil(fd, "never", 200ms), "");
    close(fd);
    fd = openLine(folder.ports() + "/COM11", 9600);
    sendLine(fd, "AT\r");
    EXPECT_EQ(readUntil(fd, kEchoAndOk, 1s), kEchoAndOk);
    close(fd);
}

TEST(Program, StaysIdleWhileThePortIsOpenedAndClosedAgainAndAgain) {
    TempFolder folder;
    SimProcess sim(folder.path(), {});
    for (int i = 0; i < 9; ++i) { // as a probe over every speed does
        const int fd = openLine(folder.ports() + "/COM11", 115200);
        sendLine(fd, "AT\r");
        // Without "--quiet off" the echo is all these tests wait for.
        EXPECT_EQ(readUntil(fd, "AT\r\n", 1s), "AT\r\n");
        close(fd);
    }
    // Measured after the last close, when a simulator that polls a hung-up terminal in a loop
    // would burn a whole core. At the usual 100 ticks a second, 5 ticks allow 50 ms of CPU time in
    // the one-second sleep.
    const long before = sim.cpuTicks();
    std::this_thread::sleep_for(1s);
    EXPECT_LE(sim.cpuTicks() - before, 5) << "busy while idle";
    const int fd = openLine(folder.ports() + "/COM11", 115200);
    sendLine(fd, "AT\r");
    EXPECT_EQ(readUntil(fd, "AT\r\n", 1s), "AT\r\n");
    close(fd);
}

TEST(Program, ReleasesAnExclusiveClaimWhenTheProgramCloses) {
    TempFolder folder;
    SimProcess sim(folder.path(), {});
    const std::string device = folder.ports() + "/COM11";
    const int claimed = openLine(device, 115200);
    ASSERT_EQ(ioctl(claimed, TIOCEXCL), 0);
    close(claimed);
    // A non-root program could not open the device again while the claim stands.
    EXPECT_TRUE(eventually(
        [&] {
            const int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
            // Starts as claimed, so a failed open or a failed ioctl counts as "not released yet"
            // and the condition is tried again.
            int exclusive = 1;
            ioctl(fd, TIOCGEXCL, &exclusive);
            close(fd);
            return exclusive == 0;
        },
        2s));
}

TEST(Program, RepliesToAClosedPortAreLost) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--latency", "300", "--quiet", "off"});
    int fd = openLine(folder.ports() + "/COM11", 115200);
    // The port closes well within the 300 ms latency, so the reply is still pending at that
    // moment; the 500 ms sleep then carries the test past its due time.
    sendLine(fd, "AT\r");
    close(fd);
    std::this_thread::sleep_for(500ms); // the reply falls due while the port is closed
    // openLine would flush the input queue and so hide a reply that had wrongly been kept.
    fd = open((folder.ports() + "/COM11").c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK); // no purge
    EXPECT_EQ(readUntil(fd, "never", 300ms), "");
    close(fd);
}

// Two opens back to back may reach the simulator as one notice; the port stays in use until
// the last program closes it.
TEST(Program, APortOpenedTwiceStaysInUseUntilBothClose) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--quiet", "off"});
    const std::string device = folder.ports() + "/COM11";
    for (int round = 0; round < 5; ++round) {
        const int first = openLine(device, 115200);
        // Line settings belong to the terminal and not to the descriptor, so this plain open
        // shares the raw 115200 line set up through `first`.
        const int second = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(second, 0);
        std::this_thread::sleep_for(50ms);
        close(first);
        std::this_thread::sleep_for(50ms);
        // Sent after the first descriptor has closed: a simulator that took that close for the
        // last one would not answer here.
        sendLine(second, "AT\r");
        EXPECT_EQ(readUntil(second, kEchoAndOk, 2s), kEchoAndOk) << "round " << round;
        close(second);
    }
}

class StopSignalTest : public ::testing::TestWithParam<int> {};

TEST_P(StopSignalTest, RemovesItsNamesAndEndsCleanly) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--modems", "2"});
    // The exit status is 0 for a handled signal, unlike the 128 + signal that a killed run gives.
    EXPECT_EQ(sim.stop(GetParam()), 0);
    EXPECT_FALSE(pathExists(folder.ports() + "/COM11"));
    EXPECT_FALSE(pathExists(folder.ports() + "/COM12"));
    // The owner file beside the link has to go as well as the link.
    EXPECT_FALSE(pathExists(folder.ports() + "/.COM11.owner"));
}

// sigabbrev_np gives "INT", "TERM" and "HUP", which are valid as test name suffixes.
INSTANTIATE_TEST_SUITE_P(Signals, StopSignalTest, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& row) { return std::string(sigabbrev_np(row.param)); });

TEST(Program, CleansNamesLeftByAKilledRunAndLeavesUsersLinksAlone) {
    TempFolder folder;
    {
        SimProcess killed(folder.path(), {"--port", "COM5"});
        // SIGKILL cannot be caught, so the program has no chance to remove its name; the status is
        // 128 + 9 = 137.
        EXPECT_EQ(killed.stop(SIGKILL), 128 + SIGKILL);
    }
    ASSERT_TRUE(pathExists(folder.ports() + "/COM5"));
    // Two links the simulator did not make, placed between the runs. The next start has to replace
    // the stale COM5 and keep both of these.
    ASSERT_EQ(symlink("/dev/null", (folder.ports() + "/COM40").c_str()), 0);
    ASSERT_EQ(symlink("/dev/rfcomm9", (folder.ports() + "/COM41").c_str()), 0);

    SimProcess next(folder.path(), {"--port", "COM5", "--quiet", "off"});
    ASSERT_TRUE(eventually([&] { return next.output().find("Running") != std::string::npos; }, 3s))
        << next.errors();
    EXPECT_NE(next.output().find("COM5"), std::string::npos);
    EXPECT_TRUE(pathExists(folder.ports() + "/COM40"));
    EXPECT_TRUE(pathExists(folder.ports() + "/COM41"));
    // The name existing is not enough, since the stale link did too; an answer proves that it now
    // leads to the new run's terminal.
    const int fd = openLine(folder.ports() + "/COM5", 115200);
    sendLine(fd, "AT\r");
    EXPECT_EQ(readUntil(fd, kEchoAndOk, 1s), kEchoAndOk);
    close(fd);
}

TEST(Program, RefusesANameThatIsTaken) {
    TempFolder folder;
    SimProcess first(folder.path(), {"--port", "COM3"});
    // The first constructor waits until its name is registered, so the second run meets a finished
    // claim and not a race.
    SimProcess second(folder.path(), {"--port", "COM3"});
    EXPECT_EQ(second.wait(3s), 1);
    EXPECT_NE(second.errors().find("COM3 is already registered"), std::string::npos);
    EXPECT_TRUE(first.running());
}

TEST(Program, BadArgumentsEndWithAMessage) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--modems", "0"});
    // Status 2 stands for bad arguments, apart from the 1 given for a name already taken.
    EXPECT_EQ(sim.wait(3s), 2);
    EXPECT_NE(sim.errors().find("--modems"), std::string::npos);
}

TEST(Program, VanishingModemClosesItsPortAndName) {
    TempFolder folder;
    SimProcess sim(folder.path(), {"--fault", "vanish=400"});
    const int fd = openLine(folder.ports() + "/COM11", 115200);
    ASSERT_GE(fd, 0);
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, 3000), 1);
    // poll reports POLLHUP and POLLERR even though POLLIN alone was asked for.
    EXPECT_NE(p.revents & (POLLHUP | POLLERR), 0);
    // The hang-up may be seen before the name is removed, hence the short wait.
    EXPECT_TRUE(eventually([&] { return !pathExists(folder.ports() + "/COM11"); }, 1s));
    close(fd);
    EXPECT_TRUE(sim.running());
}

} // namespace
} // namespace simtest
