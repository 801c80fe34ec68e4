// How a transcript line shows its bytes: text with every control character visible, or hex.

#include "pages/common/transcript_line.h"

#include <gtest/gtest.h>

namespace {

struct ShownCase {
    const char* name;
    // A byte array rather than a C string, because the data may hold a zero byte; that row passes
    // its length of 4 explicitly.
    QByteArray bytes;
    const char* text;
    const char* hex;
};

// GoogleTest finds this overload by the argument's type and prints the row's name instead of its
// raw contents.
void PrintTo(const ShownCase& row, std::ostream* out) {
    *out << row.name;
}

class Shown : public testing::TestWithParam<ShownCase> {};

TEST_P(Shown, AsTextAndAsHex) {
    EXPECT_EQ(visibleText(GetParam().bytes).toStdString(), GetParam().text);
    EXPECT_EQ(hexText(GetParam().bytes).toStdString(), GetParam().hex);
}

// Bytes that are not valid UTF-8 are shown one by one: in FF C3 28 the C3 lacks its continuation,
// yet the bracket after it stays text. C2 85 is valid but encodes a control character, so it is
// shown as bytes too.
INSTANTIATE_TEST_SUITE_P(
    Lines, Shown,
    testing::Values(ShownCase{"command", "AT\r", "AT<CR>", "41 54 0D"},
                    ShownCase{"reply", "OK\r\n", "OK<CR><LF>", "4F 4B 0D 0A"},
                    ShownCase{"empty", "", "", ""},
                    ShownCase{"bell_tab_escape", "\a\t\x1b", "<0x07><0x09><0x1B>", "07 09 1B"},
                    ShownCase{"nul_and_delete", QByteArray("a\0b\x7f", 4), "a<0x00>b<0x7F>",
                              "61 00 62 7F"},
                    ShownCase{"utf8_name", "Caf\xC3\xA9", "Caf\xC3\xA9", "43 61 66 C3 A9"},
                    ShownCase{"c1_control_in_utf8", "\xC2\x85", "<0xC2><0x85>", "C2 85"},
                    ShownCase{"not_utf8", "\xFF\xC3(", "<0xFF><0xC3>(", "FF C3 28"},
                    ShownCase{"cut_sequence", "\xE2\x82", "<0xE2><0x82>", "E2 82"}),
    [](const testing::TestParamInfo<ShownCase>& row) { return std::string(row.param.name); });

TEST(TranscriptLineFormat, TimePortDirectionText) {
    const TranscriptLine sent{0, "COM5", StepState::Direction::Sent, "AT\r"};
    const TranscriptLine received{1234567, "COM212", StepState::Direction::Received, "OK\r\n"};
    // The time is right-aligned to 7 places and the port name padded to 6, so the direction marks
    // line up.
    EXPECT_EQ(formatTranscriptLine(sent, false).toStdString(), "      0 ms  COM5   > AT<CR>");
    EXPECT_EQ(formatTranscriptLine(received, true).toStdString(),
              "1234567 ms  COM212 < 4F 4B 0D 0A");
}

} // namespace
