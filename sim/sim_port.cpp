/*
 * Joins a page's port calls to a simulated modem. The settings kept in line_ go with each write
 * and also decide which output the reader can make out. Output comes back only through deliver(),
 * which fills the ring and calls the owner on the caller's own thread.
 */
#include "sim/sim_port.h"

namespace sim {
namespace {

// Stop-bit codes of the port interface: 0 one, 1 one and a half, 2 two.
uint8_t stopBitCount(uint8_t code) {
    switch (code) {
    case 0: return 1;
    case 2: return 2;
    default: return 0; // one and a half: no 8-bit modem line agrees with it
    }
}

} // namespace

SimPort::SimPort(SimModem& modem, SimClock* clock)
    : modem_(&modem), clock_(clock != nullptr ? clock : &ownClock_) {}

void SimPort::setParameters(uint8_t /*portNumber*/, uint32_t baudRate, uint8_t byteSize,
                            uint8_t stopBits, uint8_t parity) {
    line_.baud = baudRate;
    line_.dataBits = byteSize;
    line_.stopBits = stopBitCount(stopBits);
    line_.parity = parity;
}

PortError SimPort::open() {
    // A disappearance already due must take effect before gone() is asked.
    modem_->advance(clock_->now);
    if (openFails_) {
        return {PortErrorKind::Busy, {}, "in use"};
    }
    if (modem_->gone()) {
        return {PortErrorKind::NoSuchDevice, {}, "unplugged"};
    }
    // Discards only what is due by now; bytes due later still reach the opened port.
    modem_->takeOutput(clock_->now, std::nullopt);
    open_ = true;
    lossReported_ = false;
    return {};
}

int SimPort::write(const uint8_t* data, uint32_t count) {
    if (!open_) {
        return 0;
    }
    std::string bytes(reinterpret_cast<const char*>(data), count);
    writes_.push_back({nowMs(), bytes});
    modem_->receive(bytes, line_, clock_->now);
    return 1;
}

int SimPort::close() {
    open_ = false;
    return 1;
}

void SimPort::unplug() {
    modem_->faults().vanishAt = clock_->now;
    modem_->advance(clock_->now);
}

void SimPort::advance(int64_t milliseconds) {
    clock_->advanceMs(milliseconds);
    deliver();
}

// 600 waiting bytes arrive as chunks of 256, 256 and 88, with three notifications. The loss is
// checked last, so the owner gets these bytes before the news; open() arms the report again.
void SimPort::deliver() {
    const std::string bytes =
        modem_->takeOutput(clock_->now, open_ ? std::optional(line_) : std::nullopt);
    for (size_t at = 0; at < bytes.size(); at += kChunk) {
        store(bytes.substr(at, kChunk));
        if (owner_ != nullptr) {
            owner_->portDataArrived();
        }
    }
    if (open_ && modem_->gone() && !lossReported_) {
        lossReported_ = true;
        if (owner_ != nullptr) {
            owner_->portLineLost(*this);
        }
    }
}

void SimPort::store(const std::string& bytes) {
    uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    for (char c : bytes) {
        ring_[w] = static_cast<uint8_t>(c);
        w = (w + 1) % kRingSize;
    }
    // Pairs with the acquire load in ringWriteIndex(): a reader that sees the new index also sees
    // the bytes before it.
    writeIndex_.store(w, std::memory_order_release);
}

} // namespace sim
