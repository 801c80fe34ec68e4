// The modem answers only a computer whose line settings agree with its own, and a change of
// its own settings takes effect right after the answer to the command that made it.

#include "sim_bench.h"

#include <gtest/gtest.h>

namespace simtest {
namespace {

struct LineCase {
    const char* name;
    // Rate, data bits, stop bits and parity, in that order. Stop bits of 0 stand for one and a
    // half; parity is 0 for none, 1 for odd, 2 for even, and empty where the computer's side
    // cannot see it.
    sim::LineSettings computer;
    bool answers;
};

class LineAgreementTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineAgreementTest, AnswersOnlyAnAgreeingLine) {
    sim::SimModem modem(configWith(1, 0)); // 115200, one stop bit, no parity
    Bench bench(modem);
    bench.computer = GetParam().computer;
    EXPECT_EQ(bench.say("AT\r"), GetParam().answers ? "AT\r\nOK\r\n" : "");
    EXPECT_EQ(modem.state().atQ, 0);
}

// Each refused row differs from the modem's line in one value, so a failing row names the setting
// that went unchecked.
const LineCase kLines[] = {
    {"Agrees", {115200, 8, 1, 0}, true},       {"ParityUnseen", {115200, 8, 1, std::nullopt}, true},
    {"WrongRate", {9600, 8, 1, 0}, false},     {"NeighbourRate", {230400, 8, 1, 0}, false},
    {"TwoStopBits", {115200, 8, 2, 0}, false}, {"OneAndAHalfStopBits", {115200, 8, 0, 0}, false},
    {"EvenParity", {115200, 8, 1, 2}, false},  {"SevenDataBits", {115200, 7, 1, 0}, false},
};

INSTANTIATE_TEST_SUITE_P(Computer, LineAgreementTest, ::testing::ValuesIn(kLines), RowName());

TEST(LineAgreement, CommandsAtAWrongRateChangeNothing) {
    sim::SimModem modem(configWith(1, 0));
    Bench bench(modem);
    bench.computer.baud = 9600;
    bench.say("ATR0\r");
    // A command at the wrong rate is not carried out either, which a missing answer alone would
    // not show.
    EXPECT_EQ(modem.state().atR, 1);
}

struct ChangeCase {
    const char* name;
    const char* command;
    // What the computer must switch to before the modem hears it again.
    sim::LineSettings after;
};

class LineChangeTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(LineChangeTest, AnswersAtTheOldSettingsThenOnlyAtTheNew) {
    sim::SimModem modem(configWith(1, 0));
    Bench bench(modem);
    // The echo and the "OK" still come at the old settings; a modem that switched before answering
    // would lose them.
    EXPECT_EQ(bench.say(std::string(GetParam().command) + "\r"),
              std::string(GetParam().command) + "\r\nOK\r\n");
    // The computer has not followed yet, so the same line that just carried the answer is now
    // dead.
    EXPECT_EQ(bench.say("AT\r"), "");
    bench.computer = GetParam().after;
    EXPECT_EQ(bench.say("AT\r"), "AT\r\nOK\r\n");
}

const ChangeCase kChanges[] = {
    {"Rate9600", "ATL1", {9600, 8, 1, 0}},
    {"Rate921600", "ATL8", {921600, 8, 1, 0}},
    {"TwoStopBits", "ATK1", {115200, 8, 2, 0}},
    {"OddParity", "ATM1", {115200, 8, 1, 1}},
};

INSTANTIATE_TEST_SUITE_P(Modem, LineChangeTest, ::testing::ValuesIn(kChanges), RowName());

TEST(LineChange, ParityChangeGoesUnnoticedWhereParityCannotBeSeen) {
    sim::SimModem modem(configWith(1, 0));
    Bench bench(modem);
    // With parity unseen, a modem gone to even parity still answers; the same mismatch with parity
    // known is refused in the table above.
    bench.computer.parity = std::nullopt;
    bench.say("ATM2\r");
    EXPECT_EQ(bench.say("AT\r"), "AT\r\nOK\r\n");
}

TEST(LineChange, ReplyInFlightIsLostWhenTheComputerSwitchesEarly) {
    sim::ModemConfig config = configWith(1, 1);
    // Code '1' is 9600 baud, slow enough to catch the listing halfway: at ten bits a byte, 50 ms
    // carry about 48 bytes.
    config.state.atL = '1';
    sim::SimModem modem(config);
    Bench bench(modem);
    bench.computer.baud = 9600;
    bench.send("ATI1\r");
    const std::string before = bench.run(ms(50));
    EXPECT_FALSE(before.empty());
    bench.computer.baud = 115200;
    // The rest of the listing is neither held back nor sent again at the new rate.
    EXPECT_EQ(bench.run(ms(1000)), "");
}

} // namespace
} // namespace simtest
