#include "platform/serial_device.h"
#include "platform/termios_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <ostream>
#include <string>

namespace {

struct LineCase {
    const char* label;
    LineSettings settings;
    bool accepted;
    speed_t speed;
    tcflag_t cflagSet;   // bits that must be set
    tcflag_t cflagClear; // bits that must be clear
    tcflag_t iflagSet;
    tcflag_t iflagClear;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const LineCase& row, std::ostream* out) {
    *out << row.label;
}

LineSettings line(uint32_t rate, uint8_t parity, uint8_t stopBits, bool check = false,
                  bool xonXoff = false, uint8_t dataBits = 8) {
    LineSettings s;
    s.baudRate = rate;
    s.parity = parity;
    s.stopBits = stopBits;
    s.checkParity = check;
    s.xonXoff = xonXoff;
    s.dataBits = dataBits;
    return s;
}

constexpr tcflag_t kAlways = CS8 | CLOCAL | CREAD;

class LineSettingsTable : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineSettingsTable, MapsToTermios) {
    const LineCase& c = GetParam();
    termios t{};
    t.c_cflag = CRTSCTS | PARENB | PARODD | CSTOPB; // whatever the driver had before
    t.c_iflag = IXON | IXOFF | INPCK;
    ASSERT_EQ(applyLineSettings(t, c.settings), c.accepted);
    if (!c.accepted) {
        return;
    }
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(t.c_cflag & c.cflagSet, c.cflagSet);
    EXPECT_EQ(t.c_cflag & c.cflagClear, 0u);
    EXPECT_EQ(t.c_iflag & c.iflagSet, c.iflagSet);
    EXPECT_EQ(t.c_iflag & c.iflagClear, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LineSettingsTable,
    ::testing::Values(LineCase{"NoParityOneStop", line(115200, 0, 0, true), true, B115200, kAlways,
                               PARENB | CSTOPB | CRTSCTS, 0, INPCK | IXON | IXOFF},
                      LineCase{"OddParityChecked", line(9600, 1, 0, true), true, B9600,
                               kAlways | PARENB | PARODD, CSTOPB, INPCK, IXON},
                      LineCase{"EvenTwoStops", line(921600, 2, 2, true), true, B921600,
                               kAlways | PARENB | CSTOPB, PARODD, INPCK, IXON},
                      LineCase{"EvenUnchecked", line(460800, 2, 0), true, B460800, kAlways | PARENB,
                               PARODD, 0, INPCK},
                      LineCase{"XonXoff", line(1200, 0, 0, false, true), true, B1200, kAlways,
                               PARENB, IXON | IXOFF, 0},
                      LineCase{"SevenBits", line(4800, 0, 0, false, false, 7), true, B4800, CS7,
                               CS8 & ~CS7, 0, 0},
                      LineCase{"OneAndAHalfStops", line(9600, 0, 1), false, 0, 0, 0, 0, 0},
                      LineCase{"MarkParity", line(9600, 3, 0), false, 0, 0, 0, 0, 0},
                      LineCase{"NineBits", line(9600, 0, 0, false, false, 9), false, 0, 0, 0, 0, 0},
                      LineCase{"OddSpeed", line(12345, 0, 0), false, 0, 0, 0, 0, 0}),
    [](const auto& row) { return std::string(row.param.label); });

TEST(SerialDevice, ASecondOpenerIsRefusedEvenInTheSameProcess) {
    SerialDevice first;
    SerialDevice second;
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    const std::string slave = ptsname(master);
    ASSERT_EQ(first.open(slave), 0);
    EXPECT_EQ(second.open(slave), EBUSY);
    first.close();
    EXPECT_EQ(second.open(slave), 0);
    second.close();
    close(master);
}

} // namespace
