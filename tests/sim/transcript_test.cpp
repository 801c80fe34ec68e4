// What the modem says to each line, with echo and result codes on and off, and what each
// settings command does to its memory.

#include "sim_bench.h"

#include "sim/modem_state.h"

#include <gtest/gtest.h>

#include <functional>

namespace simtest {
namespace {

// `quiet` 1 means no result codes. `input` is a std::string because one row holds a NUL byte, at
// which a C string would end.
struct Transcript {
    const char* name;
    uint8_t echo;
    uint8_t quiet;
    std::string input;
    std::string expected;
};

class TranscriptTest : public ::testing::TestWithParam<Transcript> {};

// The modem gets the whole input at once, and `say` then collects 500 ms of virtual time, so
// `expected` is everything it says in that span, with nothing left over.
TEST_P(TranscriptTest, RepliesAsExpected) {
    const Transcript& t = GetParam();
    sim::SimModem modem(configWith(t.echo, t.quiet));
    Bench bench(modem);
    EXPECT_EQ(bench.say(t.input), t.expected);
}

// Echo follows the setting in force as the line arrives: ATE0 is still echoed and ATE1 is not. The
// result code follows the setting after the command: ATQ0 is confirmed and ATQ1 is not. The row
// with the line feed and the NUL gives its length, 6, because the string would otherwise stop at
// the NUL. An over-long line vanishes without echo or ERROR, and the command after it works
// normally.
const Transcript kTranscripts[] = {
    {"AtEchoQuiet", 1, 1, "AT\r", "AT\r\n"},
    {"AtEchoCodes", 1, 0, "AT\r", "AT\r\nOK\r\n"},
    {"AtCodesOnly", 0, 0, "AT\r", "OK\r\n"},
    {"AtSilent", 0, 1, "AT\r", ""},
    {"LowerCasePrefix", 0, 0, "at\r", "OK\r\n"},
    {"ResultCodesOnConfirmed", 1, 1, "ATQ0\r", "ATQ0\r\nOK\r\n"},
    {"ResultCodesOffNotConfirmed", 1, 0, "ATQ1\r", "ATQ1\r\n"},
    {"EchoOffStillEchoed", 1, 0, "ATE0\r", "ATE0\r\nOK\r\n"},
    {"EchoOnNotEchoed", 0, 0, "ATE1\r", "OK\r\n"},
    {"SettingConfirmed", 1, 0, "ATR0\r", "ATR0\r\nOK\r\n"},
    {"SettingQuiet", 1, 1, "ATR0\r", "ATR0\r\n"},
    {"UnknownCommand", 1, 0, "ATZ\r", "ATZ\r\nERROR\r\n"},
    {"UnknownCommandQuiet", 1, 1, "ATZ\r", "ATZ\r\n"},
    {"BadDigit", 0, 0, "ATC2\r", "ERROR\r\n"},
    {"ShortBondAddress", 0, 0, "ATD=0012\r", "ERROR\r\n"},
    {"EmptyName", 0, 0, "ATN=\r", "ERROR\r\n"},
    {"NameWithComma", 0, 0, "ATN=a,b\r", "ERROR\r\n"},
    {"SearchAsSlave", 0, 0, "ATF?\r", "ERROR\r\n"},
    {"NoAttentionPrefix", 1, 0, "hello\r", ""},
    {"LineFeedAndNulIgnored", 1, 0, std::string("A\nT\0\r\n", 6), "AT\r\nOK\r\n"},
    {"BackspaceEdits", 0, 0, "ATX\b\r", "OK\r\n"},
    {"NothingBeforeCarriageReturn", 1, 0, "AT", ""},
    {"TwoCommandsInOneWrite", 0, 0, "ATE0\rAT\r", "OK\r\nOK\r\n"},
    {"Address", 1, 1, "ATB?\r", "ATB?\r\n0012-6F-00A1B2\r\n"},
    {"AddressThenOk", 0, 0, "ATB?\r", "0012-6F-00A1B2\r\nOK\r\n"},
    {"OverLongLineDiscarded", 1, 0, std::string(100, 'A') + "\rAT\r", "AT\r\nOK\r\n"},
};

// RowName turns the `name` field into the test name, so names must be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Lines, TranscriptTest, ::testing::ValuesIn(kTranscripts), RowName());

// --- Settings commands ---------------------------------------------------------------------

struct Effect {
    const char* name;
    const char* command;
    std::function<void(sim::ModemState&)> change; // empty: the command is refused
};

class EffectTest : public ::testing::TestWithParam<Effect> {};

// Applies the row's change to a copy of the state taken beforehand and compares the whole state
// afterwards, so a command that also touches another setting fails. A refused command has no
// change and must leave everything as it was.
TEST_P(EffectTest, ChangesOnlyItsSetting) {
    const Effect& e = GetParam();
    // Echo off and result codes on, so that the reply is the bare result code.
    sim::SimModem modem(configWith(0, 0));
    sim::ModemState expected = modem.state();
    if (e.change) {
        e.change(expected);
    }
    Bench bench(modem);
    const std::string reply = bench.say(std::string(e.command) + "\r");
    // "ATQ1" itself is the one accepted command that goes unconfirmed.
    EXPECT_EQ(reply, !e.change ? "ERROR\r\n" : expected.atQ == 0 ? "OK\r\n" : "");
    EXPECT_EQ(modem.state(), expected);
}

// Accepted commands come first, then refused ones, several of which sit just past a limit: ATG=256
// is one more than a byte holds. Commands are written without "\r", which the test adds.
const Effect kEffects[] = {
    {"FlowControlOff", "ATC0",
     [](auto& s) {
         s.atC = 0;
     }},
    {"Bond", "ATD=0012a4B5c6d7",
     [](auto& s) {
         // Twelve hex digits in either case are stored in upper case and grouped 4-2-6. The dashed
         // form is not accepted as input.
         s.bondAddress = "0012-A4-B5C6D7";
     }},
    {"Unbond", "ATD=000000000000",
     [](auto& s) {
         s.bondAddress = "0000-00-000000";
     }},
    {"EchoOff", "ATE0",
     [](auto& s) {
         s.atE = 0;
     }},
    {"SleepOn", "ATG=60",
     [](auto& s) {
         s.atG = 60;
     }},
    {"SleepOff", "ATG=0",
     [](auto& s) {
         s.atG = 0;
     }},
    {"Hidden", "ATH0",
     [](auto& s) {
         s.atH = 0;
     }},
    {"TwoStopBits", "ATK1",
     [](auto& s) {
         s.atK = 1;
     }},
    {"Rate9600", "ATL1",
     [](auto& s) {
         // The baud code is kept as the character '1' and not as the number 1, since codes such as
         // '*' are not digits.
         s.atL = '1';
     }},
    {"Rate1200", "ATL*",
     [](auto& s) {
         s.atL = '*';
     }},
    {"EvenParity", "ATM2",
     [](auto& s) {
         s.atM = 2;
     }},
    {"Name", "ATN=Kitchen modem 2",
     [](auto& s) {
         s.name = "Kitchen modem 2";
     }},
    {"NameUtf8",
     "ATN=K\xC3\xBC"
     "che",
     [](auto& s) {
         // The literal is split because a hex escape takes in all hex digits after it, and the "c"
         // of "che" is one.
         s.name = "K\xC3\xBC"
                  "che";
     }},
    {"LongestName", "ATN=abcdefghijklmnopqrstuvwxyz01234",
     [](auto& s) {
         // 31 characters, the longest name accepted; the refused row further down has 32.
         s.name = "abcdefghijklmnopqrstuvwxyz01234";
     }},
    {"AutoConnectOff", "ATO1",
     [](auto& s) {
         s.atO = 1;
     }},
    {"Pin", "ATP=0000",
     [](auto& s) {
         s.pinCode = "0000";
     }},
    {"ResultCodesOff", "ATQ1",
     [](auto& s) {
         s.atQ = 1;
     }},
    {"Master", "ATR0",
     [](auto& s) {
         s.atR = 0;
     }},
    {"EscapeOn", "ATX1",
     [](auto& s) {
         s.atX = 1;
     }},
    {"LowerCaseLetter", "atr0",
     [](auto& s) {
         // Both the prefix and the command letter may be in lower case.
         s.atR = 0;
     }},
    {"RefuseDigit", "ATR2", {}},
    {"RefuseTwoDigits", "ATE01", {}},
    {"RefuseMissingDigit", "ATQ", {}},
    {"RefuseDashedBond", "ATD=0012-34-567890", {}},
    {"RefuseNonHexBond", "ATD=0012345678GZ", {}},
    {"RefuseSleepWithoutValue", "ATG=", {}},
    {"RefuseSleepTooLarge", "ATG=256", {}},
    {"RefuseUnknownBaudCode", "ATL9", {}},
    {"RefuseParity3", "ATM3", {}},
    {"RefuseNameTooLong", "ATN=abcdefghijklmnopqrstuvwxyz012345", {}},
    {"RefuseNameWithoutEquals", "ATNKitchen", {}},
    {"RefusePinTooLong", "ATP=12345678901234567", {}},
    {"RefusePinWithComma", "ATP=12,4", {}},
    {"RefuseUnknownLetter", "ATY1", {}},
};

INSTANTIATE_TEST_SUITE_P(Commands, EffectTest, ::testing::ValuesIn(kEffects), RowName());

TEST(ReplyTiming, AnswerLeavesAfterLatencyAtLinePace) {
    sim::ModemConfig config = configWith(1, 0);
    config.latency = ms(30);
    sim::SimModem modem(config);
    Bench bench(modem);
    bench.send("AT\r");
    // At exactly 30 ms the latency is over, but the first byte still needs about 87 µs on the
    // line, so nothing has arrived.
    EXPECT_EQ(bench.run(ms(30)), "");
    // "AT\r\nOK\r\n" is 8 bytes of 10 bits at 115200 bit/s: about 0.7 ms.
    EXPECT_EQ(bench.run(ms(1)), "AT\r\nOK\r\n");
}

TEST(ReplyTiming, SlowLineSpreadsTheListing) {
    sim::ModemConfig config = configWith(0, 1);
    config.state.atL = '1'; // 9600 bit/s: about 1 ms a byte
    sim::SimModem modem(config);
    Bench bench(modem);
    // The computer's line must match the modem's 9600, because a command sent at another speed
    // gets no answer.
    bench.computer.baud = 9600;
    bench.send("ATI1\r");
    // At 10 bits a byte, 105 ms has room for 100 bytes. The bounds below accept 91 to 99, which
    // leaves a few milliseconds for the delay before the first byte.
    const std::string first = bench.run(ms(105));
    EXPECT_GT(first.size(), 90u);
    EXPECT_LT(first.size(), 100u);
    const std::string rest = bench.run(ms(1000));
    // The ATX entry is found in the later part, so the listing went on after the first window and
    // was not cut off.
    EXPECT_NE(rest.find("ATX="), std::string::npos);
}

} // namespace
} // namespace simtest
