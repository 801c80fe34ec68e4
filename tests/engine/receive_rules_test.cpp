/*
 * Exercises the rules by which received lines complete a step, are cleared or stay in the line
 * buffer. A test arms a rule with sent(), which also starts a fresh buffer, passes bytes to
 * receive(), optionally in chunks and with the echo on or off, and then looks at the shared state.
 * The rules act on completed lines, so the way a reply is split must not change the result. The
 * last tests cover the ends of the port's ring and of the line buffer.
 */
#include "step_fixture.h"

#include <string>

namespace {

using ReceiveRules = StepFixture;

TEST_F(ReceiveRules, EchoThenOkSetsDoneOnlyWithoutEcho) {
    sent("AT", Rule::EchoThenOk);
    receive("OK\r\n");
    EXPECT_TRUE(state.stepDone);

    // With echo on the buffer keeps beginning with the echo: never done, nothing cleared.
    sent("AT", Rule::EchoThenOk);
    // The check looks at the start of the buffer, where "AT" now stands, so the "OK" on the second
    // line is not seen.
    receive("AT\r\nOK\r\n");
    EXPECT_FALSE(state.stepDone);
    EXPECT_EQ(state.bufferText(), "AT\r\nOK\r\n");
}

TEST_F(ReceiveRules, OkIsRecognisedByItsFirstTwoLettersAtAnySplit) {
    // "OKAY" passes because only two letters count, and a line feed alone ends a line. "O\r\nK"
    // fails: the second character in the buffer is a carriage return.
    const struct {
        std::string_view reply;
        bool done;
    } rows[] = {{"OK\r\n", true},     {"OKAY then some\r\n", true}, {"OK\n", true},
                {"Ok\r\n", false},    {" OK\r\n", false},           {"ERROR\r\n", false},
                {"O\r\nK\r\n", false}};
    for (const auto& row : rows) {
        // From single bytes up to the whole reply at once.
        for (size_t chunk = 1; chunk <= row.reply.size(); ++chunk) {
            sent("AT", Rule::EchoThenOk);
            receive(row.reply, chunk);
            EXPECT_EQ(state.stepDone, row.done) << row.reply << " in chunks of " << chunk;
        }
    }
}

TEST_F(ReceiveRules, OkAndClearClearsEveryLine) {
    sent("AT", Rule::OkAndClear);
    receive("AT\r\n");
    EXPECT_FALSE(state.stepDone);
    // The echo is gone before the "OK" arrives, so "OK" begins the buffer. That is why this rule
    // completes with echo on while EchoThenOk does not.
    EXPECT_EQ(state.lineIndex, 0u);
    receive("OK\r\n");
    EXPECT_TRUE(state.stepDone);
    EXPECT_EQ(state.lineIndex, 0u);
}

TEST_F(ReceiveRules, IdleDiscardsLinesButKeepsAPartialOne) {
    // Nothing was sent, so no step is waiting for these lines.
    receive("stray\r\npart");
    EXPECT_EQ(state.bufferText(), "part");
}

TEST_F(ReceiveRules, StepsWithoutARuleKeepTheirLines) {
    sent("ATF?", Rule::None);
    receive("one\r\ntwo\r\n");
    EXPECT_EQ(state.bufferText(), "one\r\ntwo\r\n");
}

TEST_F(ReceiveRules, ListingDropsEchoAndOkAndCompletesInTheWindow) {
    // The listing has to come out the same whether line ends fall inside a chunk or between two.
    for (size_t chunk : {size_t{0}, size_t{1}, size_t{7}, size_t{64}}) {
        sent("ATI1", Rule::Listing);
        receive("ATI1\r\n", chunk);
        EXPECT_EQ(state.lineIndex, 0u) << "echo dropped";
        receive("OK\r\n", chunk);
        EXPECT_EQ(state.lineIndex, 0u) << "leading OK dropped";
        receive(kListingBody, chunk);
        EXPECT_FALSE(state.stepDone) << "ATX= is only 7 bytes from the end";
        receive(kListingTrailer, chunk);
        EXPECT_TRUE(state.stepDone) << "chunk " << chunk;
        // The finished listing stays in the buffer whole, ready for the parser, without the echo
        // and the "OK" that came first.
        EXPECT_EQ(state.bufferText(), std::string(kListingBody) + std::string(kListingTrailer));
    }
}

struct WindowRow {
    const char* label;
    size_t trailerBytes; // bytes after "ATX=0\r\n"
    bool done;
    // Makes googletest print the label instead of the bytes of the row.
    friend void PrintTo(const WindowRow& row, std::ostream* os) { *os << row.label; }
};

class ListingWindow : public StepFixture, public testing::WithParamInterface<WindowRow> {};

TEST_P(ListingWindow, AtxMustBegin24To33BytesBeforeTheEnd) {
    sent("ATI1", Rule::Listing);
    // The line end sent after the dashes accounts for the two bytes taken off: 17 gives 15 dashes
    // and "\r\n", and 7 + 17 = 24, the near edge of the window.
    std::string trailer(GetParam().trailerBytes - 2, '-');
    receive(std::string(kListingBody) + trailer + "\r\n");
    EXPECT_EQ(state.stepDone, GetParam().done);
}

// "ATX=0\r\n" is 7 bytes, so the distance is 7 + trailer.
INSTANTIATE_TEST_SUITE_P(Edges, ListingWindow,
                         testing::Values(WindowRow{"distance_23", 16, false},
                                         WindowRow{"distance_24", 17, true},
                                         WindowRow{"distance_33", 26, true},
                                         WindowRow{"distance_34", 27, false}),
                         [](const auto& row) { return std::string(row.param.label); });

TEST_F(ReceiveRules, ListingNeedsFifteenLines) {
    // Fourteen lines, the last one holding ATX= in the window: never complete.
    std::string shortListing;
    // Twelve ATS lines, the ATX line and the trailer make fourteen.
    for (int i = 0; i < 12; ++i) {
        shortListing += "ATS=1\r\n";
    }
    shortListing += "ATX=0\r\n";
    shortListing += kListingTrailer;
    sent("ATI1", Rule::Listing);
    receive(shortListing);
    EXPECT_FALSE(state.stepDone);
    EXPECT_EQ(state.lineCount, 14);
    // A bare line end counts as a line: in front, it makes the fifteenth.
    sent("ATI1", Rule::Listing);
    receive("\r\n" + shortListing);
    EXPECT_TRUE(state.stepDone);
}

TEST_F(ReceiveRules, ListingWindowNeverReadsBeforeTheBuffer) {
    sent("ATI1", Rule::Listing);
    // Set high enough to meet the count of fifteen lines, so that only the position of ATX= is
    // left to decide.
    state.lineCount = 20;
    receive("ATX=0\r\n"); // distance 7 and all farther positions lie before the buffer
    EXPECT_FALSE(state.stepDone);
}

TEST_F(ReceiveRules, FirstReplyWithEchoOnSkipsTheEcho) {
    sent("ATB?", Rule::FirstReply);
    // The echo line is recognised and removed, so the reply that follows is the first line in the
    // buffer.
    receive("ATB?\r\n", 0, true);
    EXPECT_FALSE(state.stepDone);
    EXPECT_EQ(state.lineIndex, 0u);
    receive("0012-6F-A1B2C3\r\n", 0, true);
    EXPECT_TRUE(state.stepDone);
    EXPECT_EQ(state.bufferText(), "0012-6F-A1B2C3\r\n");
}

TEST_F(ReceiveRules, FirstReplyWithEchoOffTakesTheFirstLine) {
    sent("ATB?", Rule::FirstReply);
    receive("\r\n", 0, false); // a bare line end counts as the reply
    EXPECT_TRUE(state.stepDone);

    // With echo on, a first line that is not the echo stays and the second line completes.
    sent("ATB?", Rule::FirstReply);
    receive("garbage\r\n", 0, true);
    EXPECT_FALSE(state.stepDone);
    // Completion goes by the number of lines here, and the parser will find the garbage in front
    // of the address.
    receive("0012-6F-A1B2C3\r\n", 0, true);
    EXPECT_TRUE(state.stepDone);
    EXPECT_EQ(state.bufferText(), "garbage\r\n0012-6F-A1B2C3\r\n");
}

TEST_F(ReceiveRules, CountResetZeroesTheLineCount) {
    sent("AT", Rule::CountReset);
    state.lineCount = 9;
    receive("x\r\n");
    EXPECT_EQ(state.lineCount, 0);
}

TEST_F(ReceiveRules, EveryByteRestartsTheSilenceCount) {
    sent("AT", Rule::EchoThenOk);
    // A single byte without a line end is enough to set the count back to 0.
    state.tickCount = 99;
    receive("A");
    EXPECT_EQ(state.tickCount, 0);
}

TEST_F(ReceiveRules, RingWrapsFrom1023ToZero) {
    // Fills the ring up to index 1020, and the read index is moved along so that these bytes count
    // as already read.
    port.store(std::string(1020, 'x'));
    state.ringReadIndex = 1020;
    sent("AT", Rule::EchoThenOk);
    receive("OK then more\r\n"); // 14 bytes: 1020..1023 then 0..9
    EXPECT_TRUE(state.stepDone);
    // Four of the 14 bytes fit before the end of the ring, the other ten go to 0..9, so the next
    // read is at 10.
    EXPECT_EQ(state.ringReadIndex, 10u);
    EXPECT_EQ(state.bufferText(), "OK then more\r\n");
}

TEST_F(ReceiveRules, LineBufferWrapsAndOverwritesTheOldest) {
    sent("ATF?", Rule::None); // no rule: nothing clears
    for (int i = 0; i < 5; ++i) {
        // Each chunk stays below the 1024 bytes of the ring, so it is taken out before the next
        // one could overwrite it.
        receive(std::string(820, 'a')); // 4100 bytes in chunks smaller than the ring
    }
    // The index has gone round once and stands at 4: the last four bytes replaced the first four.
    EXPECT_EQ(state.lineIndex, 4100u - 4096u);
    EXPECT_EQ(state.line[0], 'a');
}

} // namespace
