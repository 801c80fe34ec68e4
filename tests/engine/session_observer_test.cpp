// What a session over a window's port tells its observer: the meaning of its walks, in the
// window's own pacing, at the ticks the walks always had.

#include "engine/modem_session.h"
#include "sim/sim_modem.h"
#include "sim/sim_port.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Writes down each report as text with the tick it came in, so a test can compare both the order
// and the time of what was said.
class Heard : public SessionObserver {
public:
    void settingsRead(WalkId walk) override { say("read " + std::to_string(int(walk))); }
    void addressRead() override { say("address"); }
    void writing() override { say("writing"); }
    // Leaves out the walk, so tests can tell only that something was written.
    void written(WalkId /*walk*/) override { say("written"); }
    void reopenNeeded(Reopen why) override { say("reopen " + std::to_string(int(why))); }
    void failed(const SessionFailure& failure) override {
        say("failed " + std::to_string(int(failure.kind)) + " at " +
            std::string(stepName(failure.step)));
    }
    void say(const std::string& what) { said.push_back({tick, what}); }

    struct Said {
        int tick;
        std::string what;
        // Needed to compare whole lists with one EXPECT_EQ.
        bool operator==(const Said&) const = default;
        friend void PrintTo(const Said& s, std::ostream* out) { *out << s.tick << " " << s.what; }
    };
    std::vector<Said> said;
    int tick = 0;
};

// Acts as the port's listener as well as the fixture, and passes arriving data on to the session.
class SessionOnPort : public testing::Test, public PortListener {
protected:
    SessionOnPort() : port(modem, &clock), session(port, {}) {
        port.setParameters(5, 115200, 8, 0, 0);
        port.open();
        port.setOwner(this);
        session.setObserver(&heard);
    }
    void portDataArrived() override { session.dataArrived(); }
    void runToIdle() {
        // The first round runs without asking whether the link is idle; the 5000 rounds bound a
        // walk that never ends.
        for (int i = 0; i < 5000 && (i == 0 || !session.link().idle()); ++i) {
            // The session acts first, then time passes and the port delivers. The count goes up
            // last, so reports from the first round carry tick 0.
            session.tick();
            clock.advanceMs(sim::SimPort::kTickMs);
            port.deliver();
            ++heard.tick;
        }
    }

    // The order of these members matters: the port is built from the modem and the clock, and the
    // session from the port.
    sim::SimClock clock;
    sim::SimModem modem{sim::ModemConfig{}};
    sim::SimPort port;
    ModemSession session;
    Heard heard;
};

using Said = Heard::Said;

TEST_F(SessionOnPort, ReadBackSaysWhatCameAndEnds) {
    session.readBack();
    runToIdle();
    // Stops the test here if the number is wrong, since the lines below index into the list.
    ASSERT_EQ(heard.said.size(), 2u);
    EXPECT_EQ(heard.said[0].what, "read " + std::to_string(int(WalkId::ReadBack)));
    EXPECT_EQ(heard.said[1].what, "address");
    EXPECT_FALSE(session.busy());
    EXPECT_FALSE(session.failure());
}

// The read-back that gets no listing ends where it always did: at its close, one tick after the
// last try gave up, naming the step that gave up.
TEST_F(SessionOnPort, SilentModemFailsAtTheClose) {
    // Set before the walk starts, so that not even the first try gets an answer.
    modem.faults().silent = true;
    session.readBack();
    runToIdle();
    // Comparing the whole list also shows that nothing else was said before the failure.
    EXPECT_EQ(heard.said,
              (std::vector<Said>{{808, "failed " + std::to_string(int(FailureKind::NoListing)) +
                                           " at ListingWait"}}));
    EXPECT_TRUE(session.link().idle());
}

TEST_F(SessionOnPort, ASavedLineSettingAsksForTheReopenAndEndsTheSave) {
    session.readBack();
    runToIdle();
    // Drops the reports of the read-back, leaving those of the save; the tick count runs on.
    heard.said.clear();
    // Starts from what the modem reported, so the line speed, as index and code together, is the
    // only difference to save.
    ModemSettings wanted = session.link().read();
    wanted.baudIndex = 5;
    wanted.atL = '3';
    session.save(wanted, walks::kSave);
    runToIdle();
    // Two reports and no "written": this save ends with the request to reopen.
    ASSERT_EQ(heard.said.size(), 2u);
    EXPECT_EQ(heard.said[0].what, "writing");
    EXPECT_EQ(heard.said[1].what, "reopen " + std::to_string(int(Reopen::Baud)));
    // The request stays readable after the session has stopped being busy.
    EXPECT_EQ(session.pendingReopen(), Reopen::Baud);
    EXPECT_FALSE(session.busy());
}

} // namespace
