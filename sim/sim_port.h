#pragma once
// SimPort: a ModemPort wired to a simulated modem, for in-process tests of the pages.
//
// Time is virtual. Nothing moves until the test calls advance(ms) or tick() (one sequence
// timer period, 10 ms): the clock moves on, and the modem's bytes that are due by then go into
// the receive ring, in chunks of at most kChunk bytes, with the owner's portDataArrived() called
// after each chunk, as a port's reader thread would do.
//
// write() hands the bytes to the modem at the current time, framed with the settings given to
// setParameters() (parity included, which a pty cannot show), and records them. A port set to
// a speed the modem does not use therefore gets silence, as on a real line. While the port is
// closed the modem's bytes are lost; open() discards what is waiting, as a purge would. When
// the modem is gone while the port is open (unplug(), or its vanish fault), the next deliver()
// tells the owner once that the line was lost, as a reader seeing a hang-up would.
//
// Typical page test, one tick at a time:
//     sim::SimModem modem;                  // factory values
//     sim::SimPort port(modem);
//     ... page.setPort(port); press Port Open ...
//     for (int i = 0; i < 400; ++i) { page.tick(); port.tick(); }
//     EXPECT_EQ(port.writes()[1].bytes, "ATI1\r");
// Two ports on one air (pairing page) share a clock: advance it once per tick, then call
// deliver() on each port.

#include "protocol/modem_port.h"
#include "sim/sim_modem.h"

#include <array>
#include <atomic>
#include <string>
#include <vector>

namespace sim {

struct SimClock {
    Micros now = 0;
    void advanceMs(int64_t milliseconds) { now += ms(milliseconds); }
};

class SimPort : public ModemPort {
public:
    static constexpr uint32_t kChunk = 256;
    static constexpr int64_t kTickMs = 10;

    struct Write {
        int64_t atMs; // clock time of the write
        std::string bytes;
    };

    // Uses `clock` when given (shared with other ports), else a clock of its own from 0.
    explicit SimPort(SimModem& modem, SimClock* clock = nullptr);

    // ModemPort
    void setParameters(uint8_t portNumber, uint32_t baudRate, uint8_t byteSize, uint8_t stopBits,
                       uint8_t parity) override;
    PortError prepare() override { return {}; }
    PortError open() override;
    void setOwner(PortListener* owner) override { owner_ = owner; }
    int write(const uint8_t* data, uint32_t count) override;
    int close() override;
    bool isOpen() const override { return open_; }
    uint32_t ringWriteIndex() const override { return writeIndex_.load(std::memory_order_acquire); }
    uint8_t ringByte(uint32_t index) const override { return ring_[index % kRingSize]; }

    // Moves the clock on by `milliseconds`, then deliver().
    void advance(int64_t milliseconds);
    void tick() { advance(kTickMs); }
    // Puts the modem's bytes due by the clock's time into the ring and notifies the owner.
    void deliver();

    // Makes the next open() calls fail (as for a port in use or unplugged).
    void setOpenFails(bool fails) { openFails_ = fails; }
    // The modem goes away now, as when its cable is pulled; it stays gone.
    void unplug();

    const std::vector<Write>& writes() const { return writes_; }
    void clearWrites() { writes_.clear(); }
    // The computer side's settings as the modem sees them.
    const LineSettings& line() const { return line_; }
    SimModem& modem() { return *modem_; }
    Micros now() const { return clock_->now; }
    int64_t nowMs() const { return clock_->now / kMicrosPerMs; }

private:
    void store(const std::string& bytes);

    SimModem* modem_;
    SimClock ownClock_;
    SimClock* clock_;
    LineSettings line_;
    bool open_ = false;
    bool openFails_ = false;
    bool lossReported_ = false;
    PortListener* owner_ = nullptr;
    std::vector<Write> writes_;
    std::array<uint8_t, kRingSize> ring_{};
    std::atomic<uint32_t> writeIndex_{0};
};

} // namespace sim
