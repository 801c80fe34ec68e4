// The session's jobs in virtual ticks against the simulated modem: a probe that finds a modem
// among speeds and skips one the port refuses, a save that follows its line settings, and a
// line lost in the middle of a job.

#include "engine/codes.h"
#include "engine/modem_session.h"
#include "sim/sim_modem.h"
#include "sim/sim_port.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Strings = std::vector<std::string>;

// A session's line over the simulated port: what the modem sends is handed over as it comes.
class SimLine : public SessionLine, public PortListener {
public:
    explicit SimLine(sim::SimModem& modem) : port(modem) {
        port.setOwner(this);
        port.setParameters(5, settings_.baudRate, 8, 0, 0);
        port.open();
    }

    int write(const uint8_t* data, uint32_t count) override { return port.write(data, count); }
    std::string reconfigure(const LineSettings& next) override {
        if (refused.count(next.baudRate) != 0) {
            return "refused";
        }
        settings_ = next;
        port.setParameters(5, next.baudRate, 8, next.stopBits, next.parity);
        return {};
    }
    const LineSettings& settings() const override { return settings_; }
    void drainOutput() override {}
    void purgeInput() override { readIndex_ = port.ringWriteIndex(); }

    void portDataArrived() override {
        const uint32_t end = port.ringWriteIndex();
        for (; readIndex_ != end; readIndex_ = (readIndex_ + 1) % ModemPort::kRingSize) {
            const uint8_t byte = port.ringByte(readIndex_);
            session->received(&byte, 1);
        }
        session->advance();
    }
    void portLineLost(ModemPort&) override { session->lineLost(); }

    // Runs the session until its job ends; false when it did not within `limit` ticks.
    bool run(int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (!session->busy()) {
                return true;
            }
            session->tick();
            session->advance();
            port.tick();
        }
        return !session->busy();
    }

    Strings commands() const {
        Strings out;
        for (const auto& w : port.writes()) {
            out.push_back(w.bytes.substr(0, w.bytes.size() - 1));
        }
        return out;
    }

    sim::SimPort port;
    ModemSession* session = nullptr;
    std::set<uint32_t> refused;

private:
    LineSettings settings_{.baudRate = 115200};
    uint32_t readIndex_ = 0;
};

struct SessionFixture : testing::Test {
    explicit SessionFixture(sim::ModemConfig config = {})
        : modem(config), line(modem),
          session(line, SessionOptions{.link = {.pacing = Pacing::ReplyDriven},
                                       .followLineSettings = true}) {
        line.session = &session;
    }
    static LineSettings at(uint32_t rate) { return LineSettings{.baudRate = rate}; }

    sim::SimModem modem;
    SimLine line;
    ModemSession session;
};

sim::ModemConfig at9600() {
    sim::ModemConfig config;
    config.state.atL = '1';
    return config;
}

struct ProbeAt9600 : SessionFixture {
    ProbeAt9600() : SessionFixture(at9600()) {}
};

TEST_F(ProbeAt9600, FindsTheModemAndSkipsASpeedThePortRefuses) {
    line.refused = {57600};
    session.probe({.tries = {at(115200), at(57600), at(19200), at(9600), at(4800)}});
    ASSERT_TRUE(line.run());
    ASSERT_TRUE(session.found());
    EXPECT_EQ(session.found()->line.baudRate, 9600u);
    EXPECT_EQ(session.found()->reply, ProbeReply::Address);
    EXPECT_EQ(line.settings().baudRate, 9600u) << "the line stays where the modem answered";
    EXPECT_EQ(line.commands(), (Strings{"ATB?", "ATB?", "ATB?"}));
    ASSERT_EQ(session.skipped().size(), 1u);
    EXPECT_EQ(session.skipped()[0].line.baudRate, 57600u);
    EXPECT_EQ(session.link().read().address,
              std::wstring(modem.state().address.begin(), modem.state().address.end()));
}

TEST_F(SessionFixture, ProbeTellsEchoAndResultCodesApartWhenAsked) {
    session.probe({.tries = {at(115200)}, .attentionFirst = true});
    ASSERT_TRUE(line.run());
    ASSERT_TRUE(session.found());
    EXPECT_EQ(session.found()->reply, ProbeReply::Echo);
    EXPECT_EQ(line.commands(), (Strings{"ATB?", "AT"}));
}

TEST_F(SessionFixture, ProbeWithoutAnAnswerFails) {
    modem.faults().silent = true;
    session.probe({.tries = {at(115200), at(9600)}});
    ASSERT_TRUE(line.run());
    EXPECT_FALSE(session.found());
    ASSERT_TRUE(session.failure());
    EXPECT_EQ(session.failure()->why, "no modem answered");
}

// The baud rate and the stop bits each end the save walk; the session follows each, reads the
// modem at its new settings and goes on until nothing differs.
TEST_F(SessionFixture, SaveFollowsEachLineSettingAndGoesOn) {
    session.readBack();
    ASSERT_TRUE(line.run());
    ModemSettings wanted = session.link().read();
    wanted.name = L"Fast";
    wanted.baudIndex = 8; // 230400
    wanted.atL = '6';
    wanted.atK = byteOf(StopBits::Two);
    session.save(wanted, walks::kSave);
    ASSERT_TRUE(line.run());
    EXPECT_FALSE(session.failure());
    EXPECT_EQ(session.reopens(), 2);
    EXPECT_EQ(line.settings().baudRate, 230400u);
    EXPECT_EQ(line.settings().stopBits, 2);
    EXPECT_EQ(modem.state().name, "Fast");
    EXPECT_EQ(session.link().read().name, L"Fast") << "read back at the new settings";
    EXPECT_EQ(session.link().read().atK, 1);
}

TEST_F(SessionFixture, WithoutFollowingTheSaveEndsAndSaysWhichLineSetting) {
    ModemSession plain(line, SessionOptions{.link = {.pacing = Pacing::ReplyDriven}});
    line.session = &plain;
    plain.readBack();
    ASSERT_TRUE(line.run());
    ModemSettings wanted = plain.link().read();
    wanted.atM = byteOf(Parity::Even);
    plain.save(wanted, walks::kSave);
    ASSERT_TRUE(line.run());
    EXPECT_EQ(plain.pendingReopen(), Reopen::Parity);
    EXPECT_EQ(plain.reopens(), 0);
}

TEST_F(SessionFixture, ALostLineEndsTheJobAndSaysWhere) {
    session.readBack();
    ASSERT_TRUE(line.run());
    ModemSettings wanted = session.link().read();
    wanted.name = L"Gone";
    session.save(wanted, walks::kSave);
    session.tick();
    line.port.unplug();
    ASSERT_TRUE(line.run(100));
    ASSERT_TRUE(session.failure());
    EXPECT_EQ(session.failure()->walk, WalkId::Save);
    EXPECT_EQ(session.failure()->why, "the line went away");
    EXPECT_TRUE(session.linesLost());
}

} // namespace

namespace {

// A line that only records what is written: the test plays the modem, byte by byte in time.
struct ScriptedLine : SessionLine {
    int write(const uint8_t* data, uint32_t count) override {
        writes.emplace_back(reinterpret_cast<const char*>(data), count - 1);
        return 1;
    }
    std::string reconfigure(const LineSettings& next) override {
        settings_ = next;
        return {};
    }
    const LineSettings& settings() const override { return settings_; }
    void drainOutput() override {}
    void purgeInput() override {}

    Strings writes;
    LineSettings settings_{.baudRate = 9600};
};

struct Scripted : testing::Test {
    void feed(std::string_view text) {
        session.received(reinterpret_cast<const uint8_t*>(text.data()),
                         static_cast<uint32_t>(text.size()));
        session.advance();
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) {
            session.tick();
            session.advance();
        }
    }
    // Ticks until the request numbered `writes` has gone, then the address `delay` ticks later.
    void answerAfter(size_t writes, int delay) {
        for (int i = 0; i < 100 && line.writes.size() < writes; ++i) {
            ticks(1);
        }
        ASSERT_EQ(line.writes.size(), writes);
        ticks(delay);
        feed(kAddress);
    }
    static constexpr std::string_view kAddress = "0012-6F-A1B2C3\r\n";

    ScriptedLine line;
    ModemSession session{line, SessionOptions{.link = {.pacing = Pacing::ReplyDriven}}};
};

// An adapter may hold the "OK" after an answer back for a while: it belongs to that answer, not
// to the command sent next.
TEST_F(Scripted, ALateOkStaysWithTheAnswerItFollows) {
    session.probe({.tries = {LineSettings{.baudRate = 9600}}, .attentionFirst = true});
    feed("ATB?\r\n0012-6F-A1B2C3\r\n");
    ticks(2);
    feed("OK\r\n"); // the address request's own
    ticks(10);
    ASSERT_EQ(line.writes, (Strings{"ATB?", "AT"}));
    feed("AT\r\nOK\r\n");
    ASSERT_TRUE(session.found());
    EXPECT_EQ(session.found()->reply, ProbeReply::Echo);

    ModemLink& link = session.link();
    link.read().atQ = byteOf(ResultCodes::Sent);
    link.read().atE = 0;
    ModemSettings wanted = link.read();
    wanted.atX = link.read().atX == 0 ? 1 : 0;
    wanted.atC = link.read().atC == 0 ? 1 : 0;
    const std::string flow = wanted.atC == 0 ? "ATC0" : "ATC1";
    session.save(wanted, walks::kSave);
    ticks(3);
    ASSERT_EQ(line.writes.back(), "ATB?") << "the fence after the escape command";
    feed("OK\r\n0012-6F-A1B2C3\r\n");
    ticks(2);
    feed("OK\r\n"); // the fence's, late
    ASSERT_EQ(line.writes.back(), flow);
    ticks(3);
    EXPECT_EQ(line.writes.back(), flow) << "nothing goes on before the flow command's OK";
    feed("OK\r\n");
    EXPECT_NE(line.writes.back(), flow);
}

// Each request is kept with the bytes that came after it, including what comes once the probe
// has its answer (the "OK" after an echo), until the next job begins.
TEST_F(Scripted, ProbeKeepsEachRequestWithWhatCameBack) {
    session.probe({.tries = {LineSettings{.baudRate = 19200}, LineSettings{.baudRate = 9600}},
                   .attentionFirst = true});
    feed("\xfe\x80");
    ticks(8);
    ASSERT_EQ(line.writes.size(), 2u);
    feed("ATB?\r\n0012-6F-A1B2C3\r\n");
    ticks(8);
    feed("AT\r\n");
    ASSERT_FALSE(session.busy());
    feed("OK\r\n");
    const auto& x = session.exchanges();
    ASSERT_EQ(x.size(), 3u);
    EXPECT_EQ(x[0].line.baudRate, 19200u);
    EXPECT_EQ(x[0].sent, "ATB?");
    EXPECT_EQ(x[0].heard, "\xfe\x80");
    EXPECT_EQ(x[1].line.baudRate, 9600u);
    EXPECT_EQ(x[1].heard, "ATB?\r\n0012-6F-A1B2C3\r\n");
    EXPECT_EQ(x[2].sent, "AT");
    EXPECT_EQ(x[2].heard, "AT\r\nOK\r\n");
    session.readBack();
    feed("ATI1\r\n");
    EXPECT_EQ(session.exchanges()[2].heard, "AT\r\nOK\r\n") << "a later job's bytes are its own";
}

// A modem slower than a try's wait answers the first request while the second framing is on
// the line, and the second as late: once those are in, the request is asked again, and its
// delay shows which request was answered first.
TEST_F(Scripted, ALateAnswerIsCreditedToTheTryItAnswers) {
    const auto framing = [](uint8_t parity) {
        return LineSettings{.baudRate = 9600, .parity = parity};
    };
    session.probe({.tries = {framing(0), framing(1), framing(2)}, .confirmLate = true});
    ticks(8); // the first try's wait is over: the odd framing is asked
    ASSERT_EQ(line.writes.size(), 2u);
    ticks(4);
    feed(kAddress); // the first request's answer
    ticks(8);
    feed(kAddress);     // the second's
    answerAfter(3, 12); // asked again at odd parity: as slow as the first request's answer
    answerAfter(4, 12); // and once more at no parity, which it answers as fast
    ASSERT_TRUE(session.found());
    EXPECT_EQ(session.found()->line.parity, 0);
    EXPECT_EQ(line.settings().parity, 0) << "the line stays at the framing that was answered";
    EXPECT_FALSE(session.busy());
}

TEST_F(Scripted, AnAnswerOnTimeIsConfirmedWithOneMoreRequest) {
    session.probe({.tries = {LineSettings{.baudRate = 9600}, LineSettings{.baudRate = 4800}},
                   .confirmLate = true});
    ticks(9);
    feed(kAddress); // at once after the second speed's request
    answerAfter(3, 1);
    ASSERT_TRUE(session.found());
    EXPECT_EQ(session.found()->line.baudRate, 4800u);
    EXPECT_EQ(line.writes.size(), 3u);
}

// A linked modem passes what it is sent to its peer: the peer's own probe arrives as command
// lines ended by a CR alone, and the probe stops instead of sending more across.
TEST_F(Scripted, CommandLinesFromTheFarSideShowALinkAndEndTheProbe) {
    session.probe({.tries = {LineSettings{.baudRate = 9600}, LineSettings{.baudRate = 4800}}});
    feed("ATB?\r");
    ticks(3);
    ASSERT_TRUE(session.failure());
    EXPECT_EQ(session.failure()->kind, FailureKind::Linked);
    EXPECT_EQ(line.writes, Strings{"ATB?"});
    EXPECT_FALSE(session.busy());
}

} // namespace

namespace {

// A save stopped short says what it sent and what the modem dealt with, and where the modem's
// line is when it took a line setting the port has not followed.
TEST_F(SessionFixture, ASaveStoppedShortSaysHowFarItCame) {
    session.readBack();
    ASSERT_TRUE(line.run());
    ModemSettings wanted = session.link().read();
    wanted.name = L"Half";
    wanted.pinCode = L"0042";
    wanted.atR = byteOf(Role::Master);
    wanted.baudIndex = 8; // 230400
    wanted.atL = '6';
    session.save(wanted, walks::kSave);
    for (int i = 0; i < 2000 && session.progress().answered.size() < 2; ++i) {
        session.tick();
        session.advance();
        line.port.tick();
    }
    session.stop();
    const SaveProgress& progress = session.progress();
    EXPECT_EQ(progress.answered, (std::vector<Field>{Field::Name, Field::PinCode}));
    EXPECT_EQ(progress.sent, (std::vector<Field>{Field::Name, Field::PinCode, Field::Role}))
        << "the next goes out as soon as the one before is answered";
    EXPECT_EQ(session.modemLine().baudRate, 115200u);

    // Again, stopped once the baud rate went out and before the port followed it.
    session.readBack();
    ASSERT_TRUE(line.run());
    session.save(wanted, walks::kSave);
    for (int i = 0; i < 2000 && session.pendingReopen() == Reopen::None; ++i) {
        session.tick();
        session.advance();
        line.port.tick();
    }
    session.stop();
    EXPECT_EQ(session.progress().sent.back(), Field::Baud);
    EXPECT_EQ(line.settings().baudRate, 115200u);
    EXPECT_EQ(session.modemLine().baudRate, 230400u);
}

// After a connect the modem is polled for its listing: one that stops answering passes the
// request to its peer, one whose listing says "link up" is back in command mode with the link.
struct LinkWait : Scripted {
    void SetUp() override { session.awaitLink({.limit = 300, .poll = 50, .quiet = 30}); }
};

TEST_F(LinkWait, AModemThatFallsSilentIsLinked) {
    feed("ATI1\r\nATS=0 no link\r\nReady.\r\n");
    ticks(50);
    EXPECT_EQ(line.writes, (Strings{"ATI1", "ATI1"})) << "polled again";
    ticks(60);
    EXPECT_TRUE(session.busy()) << "one silent poll is not yet a link";
    ticks(60);
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(session.linkUp());
    EXPECT_FALSE(session.failure());
}

TEST_F(LinkWait, AListingThatSaysLinkUpIsLinked) {
    feed("ATI1\r\nATS=1 link up\r\n");
    EXPECT_FALSE(session.busy());
    EXPECT_TRUE(session.linkUp());
}

TEST_F(LinkWait, AModemThatKeepsAnsweringHasNoLink) {
    for (int poll = 0; poll < 8 && session.busy(); ++poll) {
        feed("ATS=0 no link\r\n");
        ticks(50);
    }
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.linkUp());
    ASSERT_TRUE(session.failure());
    EXPECT_EQ(session.failure()->kind, FailureKind::NoLink);
}

} // namespace
