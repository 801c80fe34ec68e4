/*
 * Checks two readers of the modem's inquiry output: one takes the device address out of a received
 * line, the other takes the device number out of a row's text. Each has a table of cases that
 * GoogleTest runs as separate tests, comparing the result with the expected value. Input that does
 * not qualify gives an empty address or the number 0.
 */
#include "engine/inquiry_line.h"

#include <gtest/gtest.h>

namespace {

// An empty address means the line must yield none; otherwise it is the twelve digits without their
// dashes, in the letter case they arrived in.
struct AddressCase {
    const char* label;
    const char* line;
    const wchar_t* address;
};

class AddressOfLine : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressOfLine, TakesTheTwelveDigitsBeforeTheFlag) {
    EXPECT_EQ(inquiry::addressOfLine(GetParam().line), GetParam().address);
}

// ShortestRead has 3 bytes up to the address, 14 of dashed address, 2 of comma and flag and 2 of
// line end, 21 in all; TwentyBytes lacks only the blank after the colon. FlagTooNearTheStart is
// long enough at 24 bytes, but its only flag letter is the N at index 0, with no room for an
// address before it.
INSTANTIATE_TEST_SUITE_P(
    Lines, AddressOfLine,
    ::testing::Values(AddressCase{"NamedSlave", "1: Garden 0012-6F-00C3D4,S\r\n", L"00126F00C3D4"},
                      AddressCase{"OtherDevice", "2: Phone 0001-02-03AB0C,N\r\n", L"00010203AB0C"},
                      AddressCase{"LowerCaseDigits", "3: 0012-6f-00c3d4,N\r\n", L"00126f00c3d4"},
                      // The last flag counts: letters of the name before the address do not.
                      AddressCase{"FlagLettersInName", "1: SNS 0012-6F-00C3D4,N\r\n",
                                  L"00126F00C3D4"},
                      AddressCase{"NoLineEnd", "1: Garden 0012-6F-00C3D4,S", L"00126F00C3D4"},
                      // 21 bytes is the shortest line read; 20 bytes hold no address.
                      AddressCase{"ShortestRead", "1: 0012-6F-00C3D4,S\r\n", L"00126F00C3D4"},
                      AddressCase{"TwentyBytes", "1:0012-6F-00C3D4,S\r\n", L""},
                      AddressCase{"NoFlag", "1: Garden 0012-6F-00C3D4,X\r\n", L""},
                      AddressCase{"FlagTooNearTheStart", "Name 12345678901234567\r\n", L""},
                      // Whatever stands there goes into "ATD=": only hexadecimal digits pass.
                      AddressCase{"CommandInAddress", "1: Evil 0012-6F\rATR1,S\r\n", L""},
                      AddressCase{"BlankInAddress", "1: Evil 0012-6F-00 3D4,S\r\n", L""}),
    [](const auto& row) { return std::string(row.param.label); });

struct RowCase {
    const char* label;
    const wchar_t* row;
    int number;
};

class DeviceNumberOfRow : public ::testing::TestWithParam<RowCase> {};

TEST_P(DeviceNumberOfRow, NamesOnlyDevicesOneToEight) {
    EXPECT_EQ(inquiry::deviceNumberOfRow(GetParam().row), GetParam().number);
}

// Eighth and Ninth mark the upper bound. Tenth and Twelfth begin with a valid digit, so reading
// the first character alone would wrongly give 1 for both.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceNumberOfRow,
                         ::testing::Values(RowCase{"First", L"1: Garden 0012-6F-00C3D4,S", 1},
                                           RowCase{"Eighth", L"8: Phone 0001-02-03AB0C,N", 8},
                                           RowCase{"Ninth", L"9: Phone 0001-02-03AB0C,N", 0},
                                           RowCase{"Tenth", L"10: Phone 0001-02-03AB0C,N", 0},
                                           RowCase{"Twelfth", L"12: Phone 0001-02-03AB0C,N", 0},
                                           RowCase{"Zero", L"0: x", 0},
                                           RowCase{"DigitOnly", L"3", 3},
                                           RowCase{"Header", L"Inquiry Results:", 0},
                                           RowCase{"EndLine", L"Inquiry End.", 0},
                                           RowCase{"MasterMessage", L"Set to the Master Mode. ", 0},
                                           RowCase{"Empty", L"", 0}),
                         [](const auto& row) { return std::string(row.param.label); });

} // namespace
