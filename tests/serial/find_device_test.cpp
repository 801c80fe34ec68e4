/*
 * Lets CFindDevice look for a modem on a pseudo-terminal and checks both its answer and the exact
 * series of attempts behind it. A probe sends "AT" at the requested speed and then at eight rates
 * from fastest to slowest. If nothing answers, it goes through the same speeds again asking for
 * the address. The simulated modem logs each command with its line settings, even at a speed other
 * than its own, and the tests compare that log with the expected order.
 */
#include "serial/find_device.h"

#include "serial/comm.h"
#include "tests/serial/pty_modem.h"
#include "tests/serial/wait.h"
#include "tests/support/runtime_dir.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// One entry for each command the modem saw, in order of arrival and with repeats kept, so a speed
// tried twice appears twice.
std::vector<speed_t> speedsTried(const PtyModem& modem) {
    std::vector<speed_t> speeds;
    for (const auto& c : modem.commands()) {
        speeds.push_back(c.speed);
    }
    return speeds;
}

struct ProbeCase {
    const char* label;
    speed_t modemSpeed;
    uint32_t requested;
    // 0 means the requested speed answered, 1 to 8 one of the listed rates counted from the
    // slowest, and -1 that none did.
    int result;
    std::vector<speed_t> tried;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const ProbeCase& row, std::ostream* out) {
    *out << row.label;
}

class ProbeAtSpeed : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(ProbeAtSpeed, TriesTheRequestedSpeedThenTheRatesFastestFirst) {
    const ProbeCase& c = GetParam();
    ScopedRuntimeDir runtime;
    PtyModem modem(c.modemSpeed);
    runtime.link("COM5", modem.slavePath());
    CFindDevice finder;

    EXPECT_EQ(finder.probe("COM5", c.requested, 8, 0, 0).code, c.result);
    EXPECT_EQ(speedsTried(modem), c.tried);
    // The probe has to release the port itself, whether or not it found a modem.
    EXPECT_FALSE(finder.isOpen());
}

// The result for a rate is 8 minus its index here: 38400 stands at index 5 and gives 3.
const std::vector<speed_t> kAllRates{B921600, B460800, B230400, B115200,
                                     B57600,  B38400,  B19200,  B9600};

// The requested speed is not taken out of the rates that follow. requestedThen(B115200, 6)
// therefore has seven entries, with 115200 both first and fifth. The count must not exceed the
// eight rates.
std::vector<speed_t> requestedThen(speed_t first, size_t rates) {
    std::vector<speed_t> out{first};
    out.insert(out.end(), kAllRates.begin(), kAllRates.begin() + static_cast<long>(rates));
    return out;
}

// Nothing answered "AT": the same speeds again, asking for the address.
std::vector<speed_t> bothPasses(speed_t first) {
    std::vector<speed_t> out = requestedThen(first, 8);
    out.insert(out.end(), out.begin(), out.end());
    return out;
}

std::vector<std::string> texts(const PtyModem& modem) {
    std::vector<std::string> out;
    for (const auto& c : modem.commands()) {
        out.push_back(c.text);
    }
    return out;
}

// A probe stops at the first answer. With 9600 asked and the modem at 921600, two attempts are
// enough and the result is 8. A modem at the requested 115200 gives 0, not that rate's own number.
// 4800 is not among the rates, so both passes run to their end.
INSTANTIATE_TEST_SUITE_P(
    Modems, ProbeAtSpeed,
    ::testing::Values(
        ProbeCase{"AtTheRequestedSpeed", B115200, 115200, 0, {B115200}},
        ProbeCase{"At9600When921600Asked", B9600, 921600, 1, requestedThen(B921600, 8)},
        ProbeCase{"At38400When115200Asked", B38400, 115200, 3, requestedThen(B115200, 6)},
        ProbeCase{"At921600When9600Asked", B921600, 9600, 8, requestedThen(B9600, 1)},
        ProbeCase{"At4800IsNeverTried", B4800, 115200, -1, bothPasses(B115200)}),
    [](const auto& row) { return std::string(row.param.label); });

class ProbeTest : public ::testing::Test {
protected:
    void SetUp() override { runtime_.link("COM5", modem_.slavePath()); }

    ScopedRuntimeDir runtime_;
    PtyModem modem_{B115200};
    CFindDevice finder_;
};

// A modem left with its echo off answers "OK"; one byte or anything else is no modem.
TEST_F(ProbeTest, TheEchoOrAnOkIsAModem) {
    // The second number is the expected code: 0 because the modem sits at the requested speed, -1
    // when the reply is not accepted.
    const std::pair<const char*, int> rows[] = {
        {"AT\r\nOK\r\n", 0}, {"OK\r\n", 0}, {"\r\nOK\r\n", 0}, {"A", -1}, {"ERROR\r\n", -1},
    };
    for (const auto& [reply, code] : rows) {
        SCOPED_TRACE(reply);
        modem_.setReply(reply);
        EXPECT_EQ(finder_.probe("COM5", 115200, 8, 0, 0).code, code);
    }
}

// Echo and result codes both off: silent to "AT" at every speed, found by its address.
TEST(ProbeSilentModem, IsFoundByItsAddressInASecondPass) {
    ScopedRuntimeDir runtime;
    PtyModem modem(B38400);
    runtime.link("COM5", modem.slavePath());
    modem.setReply("");
    modem.setAddressReply("0012-6F-00A1B2\r\n");
    CFindDevice finder;
    EXPECT_EQ(finder.probe("COM5", 115200, 8, 0, 0).code, 3);
    // The first pass is silent at all nine speeds. The second reaches 38400 on its seventh
    // attempt, after 115200, 921600, 460800, 230400, 115200 and 57600, and stops there.
    std::vector<std::string> expected(9, "AT\r");
    expected.insert(expected.end(), 7, "ATB?\r");
    EXPECT_EQ(texts(modem), expected);
    std::vector<speed_t> speeds = requestedThen(B115200, 8);
    const auto second = requestedThen(B115200, 6);
    speeds.insert(speeds.end(), second.begin(), second.end());
    EXPECT_EQ(speedsTried(modem), speeds);

    // Something else than an address to the data request is no modem.
    modem.setAddressReply("ERROR\r\n");
    // Asks at the modem's own speed, so the refusal is due to the reply and not to a mismatch of
    // speeds.
    EXPECT_EQ(finder.probe("COM5", 38400, 8, 0, 0).code, -1);
}

// -2 is kept apart from -1: the port could not be opened, so nothing is known about a modem. The
// error then carries the reason.
TEST_F(ProbeTest, APortThatCannotBeOpenedIsMinusTwo) {
    const ProbeResult noName = finder_.probe("COM6", 115200, 8, 0, 0);
    EXPECT_EQ(noName.code, -2);
    EXPECT_EQ(noName.error.kind, PortErrorKind::NoSuchPort);

    CComm comm; // the other side of the pairing page has it open
    runtime_.link("COM12", modem_.slavePath());
    comm.setParameters(12, 115200, 8, 0, 0);
    ASSERT_TRUE(comm.prepare().ok());
    ASSERT_TRUE(comm.open().ok());
    const ProbeResult held = finder_.probe("COM5", 115200, 8, 0, 0);
    EXPECT_EQ(held.code, -2);
    EXPECT_EQ(held.error.kind, PortErrorKind::Busy);
    EXPECT_EQ(held.error.device, modem_.slavePath());
    // No command reached the modem, so a failed probe does not disturb the side that holds the
    // line.
    EXPECT_TRUE(modem_.commands().empty());
    comm.close();
    const ProbeResult free = finder_.probe("COM5", 115200, 8, 0, 0);
    EXPECT_EQ(free.code, 0);
    EXPECT_TRUE(free.error.ok());
}

// A pty drops parity; its mapping is covered by the termios table test.
TEST_F(ProbeTest, EveryAttemptUsesTheChosenStopBitsAndNoFlowControl) {
    modem_.setReply("");
    EXPECT_EQ(finder_.probe("COM5", 115200, 8, 2, 2).code, -1);
    const auto commands = modem_.commands();
    // Two passes of nine speeds each. The count is asserted first, since the loop below would pass
    // on an empty list.
    ASSERT_EQ(commands.size(), 18u);
    for (const auto& c : commands) {
        EXPECT_TRUE(c.cflag & CSTOPB);
        EXPECT_EQ(c.cflag & CSIZE, static_cast<tcflag_t>(CS8));
        EXPECT_FALSE(c.iflag & (IXON | IXOFF));
    }
}

TEST_F(ProbeTest, ReadNeverTakesALoneByte) {
    ASSERT_TRUE(finder_.open("COM5", 115200, 8, 0, 0, CFindDevice::kFlowRts).ok());
    // The modem's own descriptor of the line sees the same input queue.
    const auto queued = [&] {
        // FIONREAD counts the bytes waiting to be read without taking them.
        int n = 0;
        ioctl(modem_.slaveFd(), FIONREAD, &n);
        return n;
    };
    uint8_t buffer[10] = {};
    modem_.send("A");
    ASSERT_TRUE(waitWithoutEvents([&] { return queued() == 1; }));
    // The lone byte must stay in the queue, not be read and dropped. Otherwise the count after "T"
    // would be 1 and the wait for 2 would fail.
    EXPECT_EQ(finder_.read(buffer, sizeof buffer), 0);
    modem_.send("T");
    ASSERT_TRUE(waitWithoutEvents([&] { return queued() == 2; }));
    EXPECT_EQ(finder_.read(buffer, sizeof buffer), 2);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 2), "AT");
    finder_.close();
    // On a closed port, read and write both return 0, the same value read gives when too little
    // has arrived.
    EXPECT_EQ(finder_.read(buffer, sizeof buffer), 0);
    EXPECT_EQ(finder_.write(buffer, 1), 0);
}

} // namespace
