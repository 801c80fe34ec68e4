// The window's probe step by step, in virtual milliseconds: which speeds it opens, what it
// sends, how long it waits before each read and how much it reads.

#include "engine/paced_probe.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace {

// A port with a modem behind it that answers one request at one speed, in the chunks given
// (one per read); every step is written down.
struct Line {
    // At 0 no speed opened in these tests matches, so the modem never answers.
    uint32_t modemRate = 0;
    std::string answersTo = "AT\r";
    std::deque<std::string> chunks{};
    // 0 stands for a port that opens at each speed the probe asks for.
    uint32_t refuseAt = 0; // a speed the port cannot be opened at
    bool shortWrite = false;

    std::string trace{};
    int ms = 0;
    uint32_t openAt = 0;
    std::deque<std::string> pending{};

    // Plays the port's part: each step from next() is carried out and its result handed back
    // before next() is asked again. The probe comes by value, so the run changes only its own
    // copy, while the trace, the time and the pending chunks stay in this Line.
    ProbeResult run(PacedProbe probe) {
        for (auto s = probe.next(); s.what != PacedProbe::Do::Done; s = probe.next()) {
            switch (s.what) {
            case PacedProbe::Do::Open:
                trace += "open " + std::to_string(s.line.baudRate) + " ";
                openAt = s.line.baudRate;
                probe.opened(openAt == refuseAt
                                 ? PortError{PortErrorKind::Busy, "/dev/ttyUSB0", "busy"}
                                 : PortError{});
                break;
            case PacedProbe::Do::Send:
                // The last byte, the carriage return, is left out so that the trace reads "AT" or
                // "ATB?".
                trace += std::string(s.bytes.substr(0, s.bytes.size() - 1)) + " ";
                // Set afresh at each send: a wrong speed or another request also throws away
                // chunks left from an earlier one.
                pending = openAt == modemRate && s.bytes == answersTo ? chunks
                                                                      : std::deque<std::string>{};
                probe.sent(!shortWrite);
                break;
            case PacedProbe::Do::Read: {
                // Only the waits before reads cost virtual time; opening, sending and closing are
                // free.
                ms += s.waitMs;
                // "r50/10" is a wait of 50 ms followed by a read of at most 10 bytes.
                trace += "r" + std::to_string(s.waitMs) + "/" + std::to_string(s.most) + " ";
                std::string got = pending.empty() ? "" : pending.front();
                if (!pending.empty()) {
                    pending.pop_front();
                }
                // A chunk is used up by one read; what exceeds the limit is dropped, not kept for
                // the next read.
                probe.read(got.substr(0, s.most));
                break;
            }
            case PacedProbe::Do::Close:
                trace += "| ";
                probe.closed();
                break;
            case PacedProbe::Do::Done: break;
            }
        }
        return probe.result();
    }
};

TEST(PacedProbe, AnEchoAtTheRequestedSpeedIsOneTryWithOneRead) {
    Line line{.modemRate = 115200, .chunks = {"AT\r\n"}};
    EXPECT_EQ(line.run(PacedProbe(115200, 0, 0)).code, ModemProbe::kFoundAtRequested);
    EXPECT_EQ(line.trace, "open 115200 AT r50/10 | ");
    EXPECT_EQ(line.ms, 50);
}

TEST(PacedProbe, ASilentTryReadsSixTimesThenTheFallbacksGoFastestFirst) {
    Line line{.modemRate = 38400, .chunks = {"OK\r\n"}};
    // A silent try costs 50 + 5 * 10 = 100 ms. Six of them and the 50 ms until the answer at 38400
    // make 650 ms.
    EXPECT_EQ(line.run(PacedProbe(9600, 2, 2)).code, 3);
    const std::string silent = "AT r50/10 r10/10 r10/10 r10/10 r10/10 r10/10 | ";
    std::string expected = "open 9600 " + silent;
    for (const char* rate : {"921600", "460800", "230400", "115200", "57600"}) {
        expected += "open " + std::string(rate) + " " + silent;
    }
    EXPECT_EQ(line.trace, expected + "open 38400 AT r50/10 | ");
    EXPECT_EQ(line.ms, 6 * 100 + 50);
}

TEST(PacedProbe, AModemSilentToATIsFoundByItsAddressReadUntilWhole) {
    Line line{.modemRate = 19200, .answersTo = "ATB?\r", .chunks = {"\r\n0011-2", "2-3344CC\r\n"}};
    EXPECT_EQ(line.run(PacedProbe(115200, 0, 0)).code, 2);
    // Nine silent tries of "AT", then the address pass from the requested speed on.
    EXPECT_EQ(line.trace.find("ATB?"), line.trace.find("open 115200 ATB?") + 12);
    // The first chunk is 8 bytes of the 24 allowed, which leaves 16 for the second read.
    const std::string tail = "open 19200 ATB? r50/24 r10/16 | ";
    EXPECT_EQ(line.trace.substr(line.trace.size() - tail.size()), tail);
    // Nine tries of "AT" and seven address tries stay silent; the eighth address try takes 50 + 10
    // ms, 1660 ms in all.
    EXPECT_EQ(line.ms, 9 * 100 + 7 * 100 + 60);
}

TEST(PacedProbe, NothingAnsweringIsEighteenTriesInAboutTwoSeconds) {
    Line line;
    EXPECT_EQ(line.run(PacedProbe(115200, 0, 0)).code, ModemProbe::kNotFound);
    EXPECT_EQ(line.ms, 18 * 100);
}

TEST(PacedProbe, APortThatCannotBeOpenedEndsTheProbeWithWhy) {
    Line line{.refuseAt = 921600};
    const ProbeResult r = line.run(PacedProbe(115200, 0, 0));
    EXPECT_EQ(r.code, ModemProbe::kCannotOpen);
    EXPECT_EQ(r.error.kind, PortErrorKind::Busy);
    // The trace stops at the refused open: no close mark follows and no further speed is tried.
    EXPECT_EQ(line.trace.substr(line.trace.size() - 12), "open 921600 ");
}

TEST(PacedProbe, AWriteCutShortIsASilentTryWithoutReads) {
    // The modem would answer at this speed, so only the failed write can make the try silent.
    Line line{.modemRate = 115200, .chunks = {"AT\r\n"}, .shortWrite = true};
    EXPECT_EQ(line.run(PacedProbe(115200, 0, 0)).code, ModemProbe::kNotFound);
    EXPECT_EQ(line.ms, 0);
    // The letter "r" occurs in the trace only in read marks, so its absence proves that nothing
    // was read.
    EXPECT_EQ(line.trace.find("r"), std::string::npos);
}

} // namespace
