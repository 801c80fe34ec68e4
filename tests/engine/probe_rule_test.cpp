/*
 * Puts the same reply bytes to two classifiers, one for the answer to "AT" and one for the answer
 * to an address request, and checks both verdicts. No reply in the table counts for both: an echo
 * or "OK" is silence to the address check, and an address is silence to the attention check.
 */
#include "engine/probe_rule.h"

#include <gtest/gtest.h>

namespace {

struct ReplyRow {
    const char* name;
    std::string_view reply;
    ProbeReply attention;
    ProbeReply address;
};

// Near-misses included: a modem that answers must be told from line noise.
const ReplyRow kRows[] = {
    {"Echo", "AT\r\r\nOK\r\n", ProbeReply::Echo, ProbeReply::Silent},
    {"EchoCutShort", "AT", ProbeReply::Echo, ProbeReply::Silent},
    {"OkWithoutEcho", "\r\nOK\r\n", ProbeReply::Ok, ProbeReply::Silent},
    {"OkBare", "OK", ProbeReply::Ok, ProbeReply::Silent},
    {"Address", "0012-6F-A1B2C3\r\n", ProbeReply::Silent, ProbeReply::Address},
    {"AddressAfterLineEnd", "\r\n0012-6f-a1b2c3", ProbeReply::Silent, ProbeReply::Address},
    {"AddressCutShort", "0012-6F-A1B2", ProbeReply::Silent, ProbeReply::Silent},
    {"AddressWithNonHex", "0012-6F-A1B2CX", ProbeReply::Silent, ProbeReply::Silent},
    {"Noise", "\xff\x00\x13", ProbeReply::Silent, ProbeReply::Silent},
    {"LowerCaseEcho", "at", ProbeReply::Silent, ProbeReply::Silent},
    {"Empty", "", ProbeReply::Silent, ProbeReply::Silent},
};

class ProbeRule : public testing::TestWithParam<ReplyRow> {};

TEST_P(ProbeRule, TellsAModemFromSilence) {
    // "AT" alone is enough for an echo, but "at" is not.
    EXPECT_EQ(attentionReply(GetParam().reply), GetParam().attention);
    // All 14 characters are needed: the 12 of "0012-6F-A1B2" are silence. Lower-case hex digits
    // and a line end in front are accepted.
    EXPECT_EQ(addressReply(GetParam().reply), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(Replies, ProbeRule, testing::ValuesIn(kRows),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
