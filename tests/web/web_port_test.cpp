// The page's port over a simulated modem in virtual ticks: finding a modem at any framing, a
// write that sends only what changed and verifies it, one that follows a speed change through a
// reopen, a line lost mid-write, raw lines, search and connect, pairing, and the held clock.

#include "page_double.h"
#include "web/core/web_pair.h"

#include <gtest/gtest.h>

namespace {

// stopBits is the modem's own code and not a count: 1 stands for two stop bits, as the 8N2 tests
// below show, and 0 is used for the other modems.
sim::ModemConfig modemAt(char baudCode, uint8_t stopBits, bool echo) {
    sim::ModemConfig config;
    config.state.atL = baudCode;
    config.state.atK = stopBits;
    config.state.atE = echo ? 1 : 0;
    config.state.address = "0012-6F-00A1B2";
    return config;
}

// Finds the modem and reads it; the page is then at the modem's line.
bool found(PageDouble& page, sim::Micros& now) {
    // The job moves on only while runPages steps the page. The result is false both when time runs
    // out and when the job ends without "ok":true.
    page.port.find();
    return runPages({&page}, now, [&] { return !page.port.busy(); }) &&
           page.done().find(R"("ok":true)") != std::string::npos;
}

// Old events are dropped first, so done() and saw() afterwards speak of this write alone. True
// means only that the job ended; callers must look for "ok" themselves.
bool writeAndWait(PageDouble& page, sim::Micros& now,
                  const std::map<std::string, std::string>& values) {
    page.events.clear();
    page.port.write(values);
    return runPages({&page}, now, [&] { return !page.port.busy(); });
}

TEST(WebPort, FindsAModemAtAnyFramingWithEchoOffAndReadsIt) {
    PageDouble page(modemAt('1', 1, false)); // 9600 8N2, echo off
    sim::Micros now = 0;
    ASSERT_TRUE(found(page, now)) << page.done();
    EXPECT_TRUE(page.saw(R"("e":"found","line":{"baudRate":9600,"parity":"none","stopBits":2})"));
    EXPECT_TRUE(page.saw(R"("framing":"9600 8N2")"));
    const std::string done = page.done();
    EXPECT_NE(done.find(R"("address":"0012-6F-00A1B2")"), std::string::npos);
    EXPECT_NE(done.find(R"("echo":"off")"), std::string::npos);
    EXPECT_NE(done.find(R"("baud":"9600")"), std::string::npos);
    // Every write went out after the port had been opened, at the settings of a reopen.
    ASSERT_FALSE(page.reopens.empty());
    // The search stops at the framing that answered, so the last reopen is the modem's own line.
    EXPECT_EQ(page.reopens.back().baudRate, 9600u);
    EXPECT_EQ(page.reopens.back().stopBits, 2);
}

TEST(WebPort, FramingsThePortCannotOpenArePassedOver) {
    sim::ModemConfig config = modemAt('1', 1, false); // 9600 8N2, after the odd and even tries
    PageDouble page(config);
    // Each framing with parity is now answered with an open error and leaves the line closed. The
    // search must take that as a failed try and go on to 8N2.
    page.refuseParity = true;
    sim::Micros now = 0;
    ASSERT_TRUE(found(page, now)) << page.done();
    EXPECT_TRUE(page.saw(R"("framing":"9600 8N2")"));
}

TEST(WebPort, NoModemAtAnySpeedSaysWhatToCheck) {
    sim::ModemConfig config;
    config.faults.silent = true;
    PageDouble page(config);
    sim::Micros now = 0;
    page.port.find();
    // 400,000 ms is 40,000 steps, twice the usual limit, because every framing has to run into its
    // timeout.
    ASSERT_TRUE(runPages(
        {&page}, now, [&] { return !page.port.busy(); }, 400'000));
    EXPECT_NE(page.done().find("No modem answered at any speed"), std::string::npos);
    // Two stop bit choices and three parities make six framings a speed, so 60 reopens correspond
    // to ten speeds.
    EXPECT_GE(page.reopens.size(), 60u); // every speed, stop bits and parity was tried
}

TEST(WebPort, WriteSendsOnlyWhatChangedAndVerifiesByReadingBack) {
    PageDouble page(modemAt('5', 0, true));
    sim::Micros now = 0;
    ASSERT_TRUE(found(page, now));
    // Forgets the bytes of the search, so the check for ATE below sees only what the write sent.
    page.sent.clear();
    // Echo and address are given as the modem already has them, so they must be missing from the
    // "changed" list.
    ASSERT_TRUE(writeAndWait(page, now,
                             {{"name", "Kitchen"},
                              {"pin", "4321"},
                              {"role", "master"},
                              {"echo", "on"},
                              {"address", "0012-6F-00A1B2"}}));
    const std::string done = page.done();
    EXPECT_NE(done.find(R"("ok":true)"), std::string::npos) << done;
    EXPECT_NE(done.find(R"("changed":["name","pin","role"])"), std::string::npos) << done;
    EXPECT_NE(done.find(R"("failed":[])"), std::string::npos);
    EXPECT_TRUE(page.saw(R"("e":"sending","key":"name")"));
    EXPECT_TRUE(page.saw(R"("e":"written")"));
    EXPECT_EQ(page.sent.find("ATE"), std::string::npos); // echo was on already
    // Asks the simulated modem itself, so the test doesn't rest on the port's own report.
    EXPECT_EQ(page.modem.state().name, "Kitchen");
    EXPECT_EQ(page.modem.state().pinCode, "4321");
    EXPECT_EQ(page.modem.state().atR, 0);
}

TEST(WebPort, ASpeedChangeIsFollowedByAReopenAndVerified) {
    PageDouble page(modemAt('5', 0, true));
    sim::Micros now = 0;
    ASSERT_TRUE(found(page, now));
    page.reopens.clear();
    ASSERT_TRUE(writeAndWait(page, now, {{"baud", "9600"}, {"name", "Fast"}}));
    EXPECT_NE(page.done().find(R"("ok":true)"), std::string::npos) << page.done();
    // Exactly one reopen, at the new speed: the modem has moved to 9600, and the port has to
    // follow it to read the settings back.
    ASSERT_EQ(page.reopens.size(), 1u);
    EXPECT_EQ(page.reopens[0].baudRate, 9600u);
    EXPECT_EQ(page.modem.line().baud, 9600u);
}

TEST(WebPort, RefusedSettingsAndWritesBeforeAReadSendNothing) {
    PageDouble page(modemAt('5', 0, true));
    sim::Micros now = 0;
    page.port.write({{"name", "X"}});
    // The step carries the port's events over into page.events, the only place where done() looks.
    page.step(now);
    EXPECT_NE(page.done().find("Connect to the modem first"), std::string::npos);
    ASSERT_TRUE(found(page, now));
    page.sent.clear();
    // Each row holds a key, a value to refuse and a part of the message that must come back; the
    // rows cover bad values as well as an unknown key.
    for (const auto& [key, value, says] :
         std::vector<std::tuple<std::string, std::string, std::string>>{
             {"name", "a,b", "name"},
             {"pin", "123456789", "pin"},
             {"baud", "1234", "baud"},
             {"colour", "red", "no setting"},
             {"bond", "12-34", "bond"}}) {
        ASSERT_TRUE(writeAndWait(page, now, {{key, value}}));
        EXPECT_NE(page.done().find(R"("ok":false)"), std::string::npos) << key;
        EXPECT_NE(page.done().find(says), std::string::npos) << page.done();
    }
    // Checked after all the rows, so one byte sent for any of them fails the test.
    EXPECT_EQ(page.sent, "");
}

TEST(WebPort, ALineLostMidWriteSaysHowFarEachChangeCame) {
    PageDouble page(modemAt('5', 0, true));
    sim::Micros now = 0;
    ASSERT_TRUE(found(page, now));
    page.events.clear();
    page.port.write({{"name", "Kitchen"}, {"pin", "4321"}, {"role", "master"}});
    // Unplugged once the name's command is answered.
    ASSERT_TRUE(runPages({&page}, now, [&] { return page.modem.state().name == "Kitchen"; }));
    // The condition never holds, so this runs exactly three steps (30 ms / 10). The modem has
    // taken the name by now, and its answer still needs time to reach the port.
    runPages(
        {&page}, now, [] { return false; }, 30);
    // Both lines are needed: the flag stops the double from passing bytes either way, and lost()
    // tells the port about it.
    page.unplugged = true;
    page.port.lost("");
    runPages({&page}, now, [&] { return !page.port.busy(); });
    const std::string done = page.done();
    EXPECT_NE(done.find(R"("ok":false)"), std::string::npos);
    EXPECT_NE(done.find("the serial line was lost"), std::string::npos) << done;
    // The list is left open in the pattern, so further names after "name" would not fail the
    // check.
    EXPECT_NE(done.find(R"("confirmed":["name")"), std::string::npos) << done;
    EXPECT_NE(done.find(R"("notSent":[)"), std::string::npos);
    EXPECT_NE(done.find("role"), std::string::npos);
    // A job after the loss says so at once.
    page.port.read();
    // Taken straight from the port without a step, which proves that the refusal doesn't wait for
    // a tick.
    EXPECT_NE(page.port.takeEvents().back().find("the serial line was lost"), std::string::npos);
}

TEST(WebPort, NoTimePassesWhileAReopenIsUnconfirmed) {
    PageDouble page(modemAt('5', 0, true));
    page.port.find();
    // The port is ticked by hand throughout this test, because PageDouble::step would confirm the
    // reopen at once.
    page.port.tick(0);
    auto actions = page.port.takeActions();
    ASSERT_FALSE(actions.empty());
    ASSERT_EQ(actions[0].kind, LineAction::Reopen);
    // A minute without the page confirming: the probe's try is not timed out meanwhile.
    for (int t = 1; t <= 6000; ++t) {
        page.port.tick(t * 10.0);
    }
    // A try that had timed out would have asked for the next framing, so an empty list shows that
    // the port's clock stood still.
    EXPECT_TRUE(page.port.takeActions().empty());
    EXPECT_TRUE(page.port.busy());
    // Refused: that try hears nothing and the next framing is asked for.
    page.port.reopened("NetworkError: Failed to open serial port.");
    std::vector<LineAction> next;
    // Goes on from the same clock, for 100 ticks or one virtual second at most, and stops at the
    // first tick that asks for a reopen.
    for (int t = 6001; t <= 6100 && next.empty(); ++t) {
        page.port.tick(t * 10.0);
        for (auto& a : page.port.takeActions()) {
            if (a.kind == LineAction::Reopen) {
                next.push_back(a);
            }
        }
    }
    // One request only: the port must not ask for another framing before this one is confirmed.
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].settings.parity, 1);
    EXPECT_TRUE(page.port.busy());
}

TEST(WebPort, ARawLineGetsItsAnswer) {
    PageDouble page(modemAt('5', 0, true));
    sim::Micros now = 0;
    ASSERT_TRUE(found(page, now));
    page.events.clear();
    page.port.send("ATB?");
    ASSERT_TRUE(runPages({&page}, now, [&] { return !page.port.busy(); }));
    // Echo is on, so the command itself comes back as the first line of the answer.
    EXPECT_NE(page.done().find(R"("answer":["ATB?","0012-6F-00A1B2")"), std::string::npos)
        << page.done();
    EXPECT_TRUE(page.saw(R"("e":"terminal","text":"0012-6F-00A1B2")"));
    // 40 characters are over the limit, and the refusal is there without any tick.
    page.port.send(std::string(40, 'A'));
    EXPECT_NE(page.port.takeEvents().back().find("too long"), std::string::npos);
}

TEST(WebPort, AMasterSearchesAndConnectsToTheSlaveItFound) {
    // Both modems are given the same Air, through which they can find each other; it is declared
    // first so that it outlives them.
    sim::Air air;
    sim::ModemConfig masterConfig = modemAt('5', 0, true); // a slave: the search makes it master
    masterConfig.inquiryDuration = sim::ms(1500);
    sim::ModemConfig slaveConfig = modemAt('5', 0, true);
    slaveConfig.state.address = "0012-6F-00C3D4";
    // The PINs are made equal so that a mismatch cannot stop the link.
    slaveConfig.state.pinCode = masterConfig.state.pinCode;
    PageDouble master(masterConfig, &air);
    PageDouble slave(slaveConfig, &air);
    sim::Micros now = 0;
    ASSERT_TRUE(found(master, now));
    master.events.clear();
    master.port.search();
    // The slave's port runs no job, but its page must be stepped too, or its modem would stand
    // still in virtual time.
    ASSERT_TRUE(runPages({&master, &slave}, now, [&] { return !master.port.busy(); }));
    ASSERT_NE(master.done().find(R"("ok":true)"), std::string::npos) << master.done();
    // Found addresses are reported without dashes, while connect() below is given the dashed form
    // and "linkedTo" again has none.
    EXPECT_TRUE(master.saw(R"("address":"00126F00C3D4")"));
    EXPECT_TRUE(master.saw(R"("e":"searchStarted")"));
    master.events.clear();
    master.port.connect("0012-6F-00C3D4");
    ASSERT_TRUE(runPages({&master, &slave}, now, [&] { return !master.port.busy(); }));
    EXPECT_NE(master.done().find(R"("linkedTo":"00126F00C3D4")"), std::string::npos)
        << master.done();
    EXPECT_TRUE(master.modem.linked());
}

TEST(WebPort, TwoModemsArePairedAndEachSideSaysSo) {
    sim::Air air;
    sim::ModemConfig a = modemAt('5', 0, true);
    sim::ModemConfig b = modemAt('5', 0, true);
    b.state.address = "0012-6F-00C3D4";
    // Starts with a PIN set apart from the master's configuration, so that the equality checked at
    // the end has to come from the pairing.
    b.state.pinCode = "1111";
    PageDouble master(a, &air);
    PageDouble slave(b, &air);
    sim::Micros now = 0;
    ASSERT_TRUE(found(master, now));
    // The clock runs on from the first search. Both ports must have been read before they can be
    // paired.
    ASSERT_TRUE(found(slave, now));
    master.events.clear();
    slave.events.clear();
    WebPair pair(master.port, slave.port);
    ASSERT_TRUE(runPages({&master, &slave}, now, [&] { return pair.finished(); }));
    // Two more steps, so that events raised as the pair finished are still collected into both
    // pages.
    runPages(
        {&master, &slave}, now, [] { return false; }, 20);
    EXPECT_NE(master.done().find(R"("job":"pair","ok":true)"), std::string::npos) << master.done();
    EXPECT_NE(slave.done().find(R"("job":"pair","ok":true)"), std::string::npos) << slave.done();
    EXPECT_EQ(master.modem.state().atR, 0);
    EXPECT_EQ(slave.modem.state().atR, 1);
    // The bonds go crosswise: each modem holds the address of the other.
    EXPECT_EQ(master.modem.state().bondAddress, "0012-6F-00C3D4");
    EXPECT_EQ(slave.modem.state().bondAddress, "0012-6F-00A1B2");
    EXPECT_EQ(slave.modem.state().pinCode, master.modem.state().pinCode);
    // A pair of one port, or of ports not read, is refused without touching either.
    PageDouble lone(modemAt('5', 0, true));
    // The same port on both sides is refused in the constructor, so the pair is finished before
    // any step, and the message waits in the port.
    WebPair refused(lone.port, lone.port);
    EXPECT_TRUE(refused.finished());
    EXPECT_NE(lone.port.takeEvents().back().find("two modems"), std::string::npos);
    EXPECT_FALSE(lone.port.busy());
}

} // namespace
