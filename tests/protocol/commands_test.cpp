/*
 * Pins down the exact text of the modem's AT commands, the agreement between the baud list and the
 * probe results, and the copying and comparing of settings records. The command cases are finished
 * strings set side by side, so their suite only compares. The baud test chains the lookup
 * functions together, so that a change to the order of one table shows up against the other.
 */
#include "protocol/at_commands.h"
#include "protocol/baud.h"
#include "protocol/modem_settings.h"

#include <gtest/gtest.h>

namespace {

struct CommandRow {
    const char* label;
    // Built by the at:: function while the list of cases is set up, so the test body calls no
    // command function itself.
    std::wstring command;
    std::wstring expected;
    friend void PrintTo(const CommandRow& row, std::ostream* os) { *os << row.label; }
};

class CommandTexts : public testing::TestWithParam<CommandRow> {};

TEST_P(CommandTexts, FormatAsTheModemExpects) {
    EXPECT_EQ(GetParam().command, GetParam().expected);
}

// Some builders pass their number through, as flowControl(6) gives ATC6 and role(255) gives
// ATR255. Others fold it: sleepMode(7) gives ATG=60, stopBits(2) gives ATK1 and resultCodes(3)
// gives ATQ1, while 0 gives the 0 form for all three.
INSTANTIATE_TEST_SUITE_P(All, CommandTexts,
                         testing::Values(CommandRow{"flow_on", at::flowControl(1), L"ATC1"},
                                         CommandRow{"flow_as_shown_6", at::flowControl(6), L"ATC6"},
                                         CommandRow{"bond", at::bondAddress(L"001122AABBCC"),
                                                    L"ATD=001122AABBCC"},
                                         CommandRow{"echo_off", at::echo(0), L"ATE0"},
                                         CommandRow{"sleep_off", at::sleepMode(0), L"ATG=0"},
                                         CommandRow{"sleep_any_other", at::sleepMode(7), L"ATG=60"},
                                         CommandRow{"discoverable", at::discoverable(1), L"ATH1"},
                                         CommandRow{"one_stop_bit", at::stopBits(0), L"ATK0"},
                                         CommandRow{"two_stop_bits_any", at::stopBits(2), L"ATK1"},
                                         CommandRow{"baud_9600", at::baudCode('1'), L"ATL1"},
                                         CommandRow{"baud_1200", at::baudCode('*'), L"ATL*"},
                                         CommandRow{"parity_even", at::parity(2), L"ATM2"},
                                         CommandRow{"name", at::name(L"Kitchen"), L"ATN=Kitchen"},
                                         CommandRow{"auto_connect_on", at::autoConnect(0), L"ATO0"},
                                         CommandRow{"pin", at::pinCode(L"1234"), L"ATP=1234"},
                                         CommandRow{"quiet_any", at::resultCodes(3), L"ATQ1"},
                                         CommandRow{"codes_on", at::resultCodes(0), L"ATQ0"},
                                         CommandRow{"slave", at::role(1), L"ATR1"},
                                         CommandRow{"three_digit_value", at::role(255), L"ATR255"},
                                         CommandRow{"escape", at::escapeMode(1), L"ATX1"}),
                         [](const auto& row) { return std::string(row.param.label); });

TEST(BaudList, CodesRatesAndProbeResultsLineUp) {
    EXPECT_EQ(kBaudList[0].code, '*');
    EXPECT_EQ(kBaudList[1].code, '#');
    EXPECT_EQ(kBaudList[kDefaultBaudIndex].rate, 115200u);
    EXPECT_EQ(kBaudList[10].rate, 921600u);
    // The first two entries have codes that are not digits, so the digits start at index 2: index
    // 7 is '5' and index 10 is '8'. Inserting or moving an entry breaks this arithmetic.
    for (uint8_t i = 2; i < kBaudList.size(); ++i) {
        EXPECT_EQ(kBaudList[i].code, static_cast<char>('0' + i - 2));
    }
    // Each probe rate's result selects the same speed in the baud list.
    for (int i = 0; i < static_cast<int>(kProbeRates.size()); ++i) {
        // Goes from rate index to probe result to baud index and back to a rate, which must be the
        // one it started from. The results do not run in the order of the rates: index 7 has
        // result 1.
        const int result = probeResultForRateIndex(i);
        EXPECT_EQ(kBaudList[static_cast<size_t>(baudIndexForProbeResult(result))].rate,
                  kProbeRates[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(probeResultForRateIndex(7), 1); // 9600
    EXPECT_EQ(baudIndexOfCode('5'), 7);
    EXPECT_FALSE(baudIndexOfCode('9').has_value());
    // An unknown code gives an empty optional. It must not fall back to index 0, which is a real
    // entry, the one for '*'.
    EXPECT_FALSE(baudIndexOfCode(0).has_value());
    EXPECT_EQ(baudIndexOfRate(38400), 5);
}

TEST(ModemSettingsRecord, CopyMakesEveryFieldEqualAndCompareIsExact) {
    ModemSettings source;
    source.portNumber = 12;
    source.portName = L"COM12";
    source.atC = 6;
    source.atS = 3;
    source.name = L"Name";
    source.bondAddress = L"0000-00-000000";
    source.bondAddressPlain = L"000000000000";
    ModemSettings destination;
    // Filled in beforehand while source keeps its default, so a copy that skipped fields not set
    // in source would leave "old" behind and fail the comparison.
    destination.address = L"old";
    copySettings(destination, source);
    EXPECT_EQ(destination, source);

    destination.name = L"name"; // case counts
    EXPECT_NE(destination, source);
    // A trailing blank also makes two records different, so nothing is trimmed before comparing.
    destination.name = L"Name ";
    EXPECT_NE(destination, source);
    EXPECT_EQ(withoutDashes(L"0012-34-56789A"), L"00123456789A");
}

} // namespace
