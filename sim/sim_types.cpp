/*
 * Holds the two line rules that pace the modem's output and decide whether it can be read.
 */
#include "sim/sim_types.h"

namespace sim {

bool lineAgrees(const LineSettings& sender, const LineSettings& receiver) {
    const bool validStops = sender.stopBits == 1 || sender.stopBits == 2;
    const bool parityAgrees =
        !sender.parity || !receiver.parity || *sender.parity == *receiver.parity;
    return sender.baud != 0 && sender.baud == receiver.baud &&
           sender.dataBits == receiver.dataBits && validStops &&
           sender.stopBits == receiver.stopBits && parityAgrees;
}

Micros byteTime(const LineSettings& line) {
    if (line.baud == 0) {
        return 0;
    }
    const int64_t parityBit = line.parity.value_or(0) != 0 ? 1 : 0;
    const int64_t bits = 1 + line.dataBits + parityBit + line.stopBits;
    constexpr int64_t kMicrosPerSecond = 1'000'000;
    // Rounds up, so a byte never counts as sent too early: 10 bits at 115200 baud take 86.8
    // microseconds, counted as 87.
    return (bits * kMicrosPerSecond + line.baud - 1) / line.baud;
}

} // namespace sim
