/*
 * Checks the naming of a reply from two inputs, the request sent and the bytes that came back. The
 * request matters because the same bytes are an echo after one request and a foreign command after
 * another. The rows also fix which finding wins when a reply holds several. A separate test covers
 * the hex dump of reply bytes and its limit.
 */
#include "engine/reply_kind.h"

#include <gtest/gtest.h>

namespace {

struct Transcript {
    const char* name;
    std::string_view sent;
    std::string_view bytes;
    ReplyKind kind;
};

// What a modem in each state sends back, and what a wrong line or a link makes of it.
const Transcript kTranscripts[] = {
    {"Nothing", "AT\r", "", ReplyKind::Silence},
    {"WrongSpeed", "ATB?\r", "\xf8\x80\x1e\xfe", ReplyKind::NotText},
    {"NoiseBeforeAnAnswer", "ATB?\r",
     "\x13\x07"
     "ATB?\r\n6AFF-B8-EE0020\r\n",
     ReplyKind::NotText},
    {"EchoAlone", "AT\r", "AT\r\n", ReplyKind::Echo},
    {"EchoInOtherCase", "at\r", "AT\r\n", ReplyKind::Echo},
    {"EchoCutShort", "ATB?\r", "ATB?", ReplyKind::Echo},
    {"OkAlone", "AT\r", "\r\nOK\r\n", ReplyKind::Ok},
    {"EchoAndOk", "AT\r", "AT\r\nOK\r\n", ReplyKind::EchoOk},
    {"Error", "ATZZ\r", "ATZZ\r\nERROR\r\n", ReplyKind::Error},
    {"ErrorWithoutEcho", "ATZZ\r", "ERROR\r\n", ReplyKind::Error},
    {"AddressQuiet", "ATB?\r", "6AFF-B8-EE0020\r\n", ReplyKind::Address},
    {"AddressEchoedAndConfirmed", "ATB?\r", "ATB?\r\n6AFF-B8-EE0020\r\nOK\r\n", ReplyKind::Address},
    {"AddressCutShort", "ATB?\r", "6AFF-B8-EE00", ReplyKind::OtherText},
    {"Listing", "ATI1\r", "ATI1\r\nATC=1, flow control on\r\nATD=0000-00-000000, no bond\r\n",
     ReplyKind::Listing},
    {"ListingEnd", "ATI1\r", "Ready.\r\n", ReplyKind::Listing},
    {"AnotherModemsRequest", "ATB?\r", "ATI1\r", ReplyKind::CommandLines},
    {"RequestOfTheSameKindIsAnEcho", "ATB?\r", "ATB?\r", ReplyKind::Echo},
    {"SomethingElse", "AT\r", "login: ", ReplyKind::OtherText},
};

class ReplyClassification : public testing::TestWithParam<Transcript> {};

TEST_P(ReplyClassification, NamesWhatCameBack) {
    // An address outranks the echo and the "OK" around it, an error outranks the echo before it,
    // and unreadable bytes in front outrank even a whole address.
    EXPECT_EQ(classifyReply(GetParam().sent, GetParam().bytes), GetParam().kind);
}

INSTANTIATE_TEST_SUITE_P(Transcripts, ReplyClassification, testing::ValuesIn(kTranscripts),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(ReplyHex, IsBounded) {
    EXPECT_EQ(hexBytes("AT\r\n", 16), "41 54 0D 0A");
    // The length is given explicitly because a plain literal would end at its zero byte.
    EXPECT_EQ(hexBytes(std::string_view("\xff\x00", 2), 16), "FF 00");
    // The limit counts bytes, not characters of output; the dots appear only when bytes were left
    // out.
    EXPECT_EQ(hexBytes("ABCDEF", 4), "41 42 43 44 ...");
    EXPECT_EQ(hexBytes("", 4), "");
}

} // namespace
