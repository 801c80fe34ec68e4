// The port double the page tests drive a simulated modem through.

#include "sim/sim_port.h"

#include "sim/air.h"

#include <gtest/gtest.h>

namespace simtest {
namespace {

using sim::ms;

// Counts notifications, so that tests can tell one delivery from several.
struct CountingListener : PortListener {
    void portDataArrived() override { ++calls; }
    int calls = 0;
};

// Reads from `from` up to the write index, going from kRingSize - 1 back to 0. Equal indexes mean
// no text.
std::string ringText(const sim::SimPort& port, uint32_t from = 0) {
    std::string text;
    for (uint32_t i = from; i != port.ringWriteIndex(); i = (i + 1) % ModemPort::kRingSize) {
        text += static_cast<char>(port.ringByte(i));
    }
    return text;
}

const uint8_t kAt[] = {'A', 'T', '\r'};

sim::ModemConfig resultCodesOn() {
    sim::ModemConfig config;
    config.state.atQ = 0;
    return config;
}

struct PortFixture : ::testing::Test {
    PortFixture() {
        port.setOwner(&listener);
        port.setParameters(4, 115200, 8, 0, 0);
    }
    // Members are built in this order: the port takes the modem, so the modem comes first. The
    // constructor body runs after all three exist, so it can hand over the listener's address.
    sim::SimModem modem{resultCodesOn()};
    sim::SimPort port{modem};
    CountingListener listener;
};

TEST_F(PortFixture, DeliversRepliesAtTheNextTickAndRecordsWrites) {
    ASSERT_TRUE(port.open().ok());
    port.advance(20);
    // The result is 1 for success and not the byte count; a closed port gives 0.
    EXPECT_EQ(port.write(kAt, 3), 1);
    // The reply waits inside the port until a tick, so a caller never sees the ring change during
    // its own write.
    EXPECT_EQ(ringText(port), "");
    port.tick();
    EXPECT_EQ(ringText(port), "AT\r\nOK\r\n");
    EXPECT_EQ(listener.calls, 1);
    ASSERT_EQ(port.writes().size(), 1u);
    EXPECT_EQ(port.writes()[0].atMs, 20);
    EXPECT_EQ(port.writes()[0].bytes, "AT\r");
}

TEST_F(PortFixture, ClosedPortWritesNothingAndLosesReplies) {
    EXPECT_EQ(port.write(kAt, 3), 0);
    port.open();
    port.write(kAt, 3);
    // Closing drops the pending reply. The tick while closed and the one after reopening cover
    // both moments at which it could still slip through.
    port.close();
    port.tick();
    port.open();
    port.tick();
    EXPECT_EQ(ringText(port), "");
    EXPECT_EQ(listener.calls, 0);
}

TEST_F(PortFixture, OpenCanBeMadeToFail) {
    port.setOpenFails(true);
    EXPECT_FALSE(port.open().ok());
    EXPECT_FALSE(port.isOpen());
    port.setOpenFails(false);
    EXPECT_TRUE(port.open().ok());
}

TEST_F(PortFixture, OpenFailsOnceTheModemHasVanished) {
    // The clock is moved exactly to the vanishing time, so the boundary itself already counts as
    // gone.
    modem.faults().vanishAt = ms(50);
    port.advance(50);
    EXPECT_FALSE(port.open().ok());
}

TEST_F(PortFixture, WrongSettingsGetSilence) {
    // Each row differs from the modem's line in one setting: speed, stop code 1, stop code 2, then
    // parity.
    for (auto [baud, stopCode, parity] : {std::tuple{9600u, 0, 0}, std::tuple{115200u, 1, 0},
                                          std::tuple{115200u, 2, 0}, std::tuple{115200u, 0, 1}}) {
        port.setParameters(4, baud, 8, static_cast<uint8_t>(stopCode),
                           static_cast<uint8_t>(parity));
        port.open();
        port.write(kAt, 3);
        port.advance(100);
    }
    EXPECT_EQ(ringText(port), "");
}

TEST_F(PortFixture, LongReplyComesInChunksEachNotified) {
    port.open();
    const uint8_t list[] = {'A', 'T', 'I', '1', '\r'};
    port.write(list, 5);
    port.advance(100);
    const std::string text = ringText(port);
    // Makes sure the reply needs more than one chunk; otherwise the count below would prove
    // little.
    EXPECT_GT(text.size(), sim::SimPort::kChunk);
    // Division rounded up: a reply of kChunk + 1 bytes takes two notifications.
    EXPECT_EQ(listener.calls,
              static_cast<int>((text.size() + sim::SimPort::kChunk - 1) / sim::SimPort::kChunk));
}

TEST(SharedClock, TwoPortsOnOneAirSeeTheSameTime) {
    sim::Air air;
    sim::ModemConfig a;
    a.state.address = "0000-00-00000A";
    sim::ModemConfig b;
    b.state.address = "0000-00-00000B";
    // Role 0 is the master, the side that dials; the other modem keeps its default role.
    b.state.atR = 0;
    sim::SimModem slave(a, &air);
    sim::SimModem master(b, &air);
    sim::SimClock clock;
    // Both ports hang on one clock, so advanceMs moves time for the two together and deliver()
    // then hands over what has fallen due.
    sim::SimPort slavePort(slave, &clock);
    sim::SimPort masterPort(master, &clock);
    for (auto* p : {&slavePort, &masterPort}) {
        p->setParameters(1, 115200, 8, 0, 0);
        p->open();
    }
    clock.advanceMs(30);
    const uint8_t bond[] = "ATD=00000000000A\r";
    // The array ends in a NUL that must not go down the line, hence the - 1.
    masterPort.write(bond, sizeof bond - 1);
    EXPECT_EQ(masterPort.writes()[0].atMs, 30);
    // 210 steps of 10 ms give the link 2.1 s to form, with both ends served at every step.
    for (int i = 0; i < 210; ++i) {
        clock.advanceMs(10);
        slavePort.deliver();
        masterPort.deliver();
    }
    EXPECT_TRUE(master.inDataMode());
    masterPort.write(kAt, 3);
    clock.advanceMs(50);
    masterPort.deliver();
    slavePort.deliver();
    // In data mode the bytes cross unchanged. A command echo would have read "AT\r\n".
    EXPECT_EQ(ringText(slavePort), "AT\r");
}

} // namespace
} // namespace simtest
