// Every walk, whole, against the simulated modem core: what the modem holds afterwards and
// what the link reports, in virtual ticks and without a window.

#include "engine/codes.h"
#include "engine/factory_settings.h"
#include "engine/inquiry_line.h"
#include "engine/line_fixture.h"

#include <gtest/gtest.h>

namespace {

using Strings = std::vector<std::string>;

// Only the address is set; the rest of the state keeps the simulator's defaults, which the tests
// below rely on as a modem's starting values.
sim::ModemConfig modemAt(const char* address) {
    sim::ModemConfig config;
    config.state.address = address;
    return config;
}

TEST(Walks, ReadBackFillsBothRecordsFromTheListingAndTheAddress) {
    Bench bench;
    sim::ModemConfig config = modemAt("0012-6F-A1B2C3");
    config.state.name = "Kitchen";
    config.state.atR = 0;
    Line line(config, bench.clock);
    ASSERT_TRUE(bench.readBack(line));
    EXPECT_EQ(line.commands(), (Strings{"AT", "ATI1", "ATB?"}));
    EXPECT_EQ(line.link.read().name, L"Kitchen");
    EXPECT_EQ(line.link.read().address, L"0012-6F-A1B2C3");
    EXPECT_FALSE(isSlave(line.link.read()));
    // After a read-back both records are equal, so whatever a test then changes in wanted is the
    // whole difference a later walk has to send.
    EXPECT_EQ(line.link.wanted(), line.link.read());
}

TEST(Walks, SaveSendsOnlyTheDifferencesAndReadsTheModemBack) {
    Bench bench;
    Line line(modemAt("0012-6F-A1B2C3"), bench.clock);
    ASSERT_TRUE(bench.readBack(line));
    // Forgets the commands of the read-back, so that the list checked below holds those of the
    // save alone.
    line.port.clearWrites();
    line.link.wanted().name = L"Kitchen";
    line.link.wanted().atR = byteOf(Role::Master);
    line.link.start(walks::kSave);
    ASSERT_TRUE(bench.runToIdle(line));
    // Quiet at first: told to confirm, then the name, the role (confirmed after a poll), result
    // codes back.
    EXPECT_EQ(line.commands(), (Strings{"ATQ0", "ATN=Kitchen", "ATR0", "AT", "ATQ1", "ATI1"}));
    EXPECT_EQ(line.modem.state().name, "Kitchen");
    EXPECT_EQ(line.modem.state().atR, 0);
    EXPECT_EQ(line.link.read().name, L"Kitchen") << "the re-read shows what the modem holds";
    EXPECT_TRUE(line.recorder.saw(WalkId::Save, StepId::ListingWait, Outcome::Done));
}

TEST(Walks, FactoryResetLeavesTheModemAtItsFactoryValues) {
    Bench bench;
    sim::ModemConfig config = modemAt("0012-6F-A1B2C3");
    config.state.name = "Old";
    config.state.pinCode = "1111";
    config.state.atR = 0;
    config.state.atH = 0;
    config.state.atQ = 0;
    config.state.bondAddress = "0012-6F-000001";
    Line line(config, bench.clock);
    ASSERT_TRUE(bench.readBack(line));
    applyFactorySettings(line.link.wanted());
    line.link.start(walks::kFactoryReset);
    ASSERT_TRUE(bench.runToIdle(line));
    // A default ModemState serves as the factory state. The address is filled in because a reset
    // doesn't change it, and the comparison of whole states also catches a setting that should
    // have been left alone.
    sim::ModemState factory;
    factory.address = "0012-6F-A1B2C3";
    EXPECT_EQ(line.modem.state(), factory);
}

TEST(Walks, PairingProgramsBothSidesAndTheCheckFindsEverySetting) {
    Bench bench;
    sim::ModemConfig masterConfig = modemAt("0012-6F-00000A");
    sim::ModemConfig slaveConfig = modemAt("0012-6F-00000B");
    masterConfig.connectDelay = slaveConfig.connectDelay = sim::ms(600000);
    Line master(masterConfig, bench.clock, &bench.air, {.variant = ListingVariant::MasterSide});
    Line slave(slaveConfig, bench.clock, &bench.air);
    ASSERT_TRUE(bench.readBack(master));
    ASSERT_TRUE(bench.readBack(slave));

    // Both modems must have been read before this point, as each side's bond address is the
    // address read from the other. The dashed and plain forms are set together: "0012-6F-00000A"
    // becomes "00126F00000A".
    ModemSettings& s = slave.link.wanted();
    s.bondAddress = master.link.read().address;
    s.bondAddressPlain = withoutDashes(s.bondAddress);
    s.atR = byteOf(Role::Slave);
    ModemSettings& m = master.link.wanted();
    m.bondAddress = slave.link.read().address;
    m.bondAddressPlain = withoutDashes(m.bondAddress);
    m.atR = byteOf(Role::Master);
    m.atO = byteOf(AutoConnect::On);

    // Each side is programmed and then checked against the same wanted record before the other
    // side begins. A walk is started only once the link is idle again, hence the assertion after
    // each start.
    for (Line* line : {&slave, &master}) {
        line->link.start(line == &slave ? walks::kProgramSlave : walks::kProgramMaster);
        ASSERT_TRUE(bench.runToIdle(*line));
        line->link.start(walks::kCheck);
        ASSERT_TRUE(bench.runToIdle(*line));
        EXPECT_TRUE(line->recorder.saw(WalkId::Check, StepId::CheckWait, Outcome::Done));
        EXPECT_TRUE(line->link.notTaken().empty());
    }
    EXPECT_EQ(slave.modem.state().bondAddress, "0012-6F-00000A");
    EXPECT_EQ(master.modem.state().bondAddress, "0012-6F-00000B");
    EXPECT_EQ(master.modem.state().atR, 0);
}

TEST(Walks, SearchMakesAMasterAndListsTheDevicesFound) {
    Bench bench;
    Line line(modemAt("0012-6F-00000A"), bench.clock, &bench.air);
    sim::Air::Stranger phone{"0012-6F-0000C1", "Phone", true};
    bench.air.addStranger(phone);
    ASSERT_TRUE(bench.readBack(line));
    // The setting runs opposite to what one might expect: Off is stored as 1, as the last check
    // shows, and On as 0. The role is similar, with 0 for the master.
    line.link.wanted().atO = byteOf(AutoConnect::Off);
    line.link.wanted().atR = byteOf(Role::Master);
    line.link.start(walks::kSearch);
    ASSERT_TRUE(bench.runToIdle(line));
    EXPECT_EQ(line.recorder.rows.size(), 2u) << "role and auto-connect were announced";
    // Three is the least a search with one device can give: the header, the device and the end. It
    // is an assertion because the element at index 1 is read below.
    ASSERT_GE(line.recorder.inquiry.size(), 3u);
    EXPECT_EQ(line.recorder.inquiry.front().kind, InquiryLine::Header);
    EXPECT_EQ(line.recorder.inquiry.back().kind, InquiryLine::End);
    EXPECT_EQ(inquiry::addressOfLine(line.recorder.inquiry[1].line), L"00126F0000C1");
    EXPECT_EQ(line.modem.state().atR, 0);
    EXPECT_EQ(line.modem.state().atO, 1);
}

TEST(Walks, ConnectBondsToTheChosenDeviceAndSwitchesAutoConnectOn) {
    Bench bench;
    sim::ModemConfig config = modemAt("0012-6F-00000A");
    config.state.atR = 0;
    config.state.atO = 1;
    config.state.atQ = 0; // as a search leaves it: the walk's confirmation needs result codes
    Line line(config, bench.clock);
    ASSERT_TRUE(bench.readBack(line));
    // Only the plain form is set, since that is what the walk sends; the modem reports the same
    // address with dashes, as checked below.
    line.link.wanted().bondAddressPlain = L"00126F0000C1";
    line.link.start(walks::kConnect);
    ASSERT_TRUE(bench.runToIdle(line));
    EXPECT_TRUE(line.recorder.saw(WalkId::Connect, StepId::EntryPause, Outcome::Done));
    EXPECT_EQ(line.modem.state().bondAddress, "0012-6F-0000C1");
    EXPECT_EQ(line.modem.state().atO, 0);
    EXPECT_EQ(line.link.sequenceMode(), modes::kNone);
}

// A modem that refuses a value answers "ERROR": the walk goes on and the re-read shows what
// the modem really holds, so a caller comparing wanted and read sees the refusal.
TEST(Walks, RefusedValueShowsInTheReadBack) {
    Bench bench;
    Line line(modemAt("0012-6F-A1B2C3"), bench.clock);
    ASSERT_TRUE(bench.readBack(line));
    // With "ATP=" in front this makes 24 bytes, under the 40 at which a command is no longer sent,
    // so the value does reach the modem and is refused there.
    line.link.wanted().pinCode = std::wstring(20, L'1'); // longer than the modem keeps
    line.link.wanted().name = L"Kitchen";
    line.link.start(walks::kSave);
    ASSERT_TRUE(bench.runToIdle(line));
    EXPECT_EQ(line.link.read().name, L"Kitchen");
    // The PIN code is still the one the simulated modem started with, while the name sent in the
    // same walk was accepted: one refusal neither stops the walk nor undoes the rest.
    EXPECT_EQ(line.link.read().pinCode, L"5827");
}

} // namespace

namespace {

// A listing lost once is asked for again; that one retry is there on every read-back, however
// the last one went.
TEST(Walks, EveryReadBackGetsItsOwnRetry) {
    Bench bench;
    Line line(modemAt("0012-6F-A1B2C3"), bench.clock);
    // The second round runs on the same link, so it would fail if the retry used up in the first
    // were not given back when a new read-back starts.
    for (int round = 0; round < 2; ++round) {
        line.port.clearWrites();
        // Without this the check at the end of the second round could be met by the event left
        // over from the first.
        line.recorder.events.clear();
        line.modem.faults().truncateListingAfter = 5;
        line.link.start(walks::kReadBack);
        // The third command is the second AT, which goes out only after the cut listing has been
        // given up. The fault is lifted at that moment, before the second ATI1, so the retry gets
        // a full listing and the walk can go on to ATB?.
        ASSERT_TRUE(bench.runUntil({&line}, [&] { return line.commands().size() == 3; }));
        line.modem.faults().truncateListingAfter = 0;
        ASSERT_TRUE(bench.runToIdle(line));
        EXPECT_EQ(line.commands(), (Strings{"AT", "ATI1", "AT", "ATI1", "ATB?"})) << round;
        EXPECT_TRUE(line.recorder.saw(WalkId::ReadBack, StepId::AddressWait, Outcome::Done));
    }
}

} // namespace
