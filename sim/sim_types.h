#pragma once
// Time and line settings shared by the simulated modem's parts.

#include <cstdint>
#include <optional>

namespace sim {

// Time on the caller's clock, in microseconds. The core never reads a clock of its own.
using Micros = int64_t;
constexpr Micros kMicrosPerMs = 1000;

constexpr Micros ms(int64_t milliseconds) {
    return milliseconds * kMicrosPerMs;
}

// One side's settings of the serial line. The modem only understands the computer when both
// sides agree; a stop-bit count other than 1 or 2 (one and a half) never agrees.
struct LineSettings {
    uint32_t baud = 115200;
    uint8_t dataBits = 8;
    uint8_t stopBits = 1;
    // 0 none, 1 odd, 2 even. Empty where it cannot be seen: a pty drops the parity flag.
    std::optional<uint8_t> parity = 0;

    bool operator==(const LineSettings&) const = default;
};

// Whether bytes framed by `sender` are read correctly by `receiver`. An unseen parity on either
// side is taken as agreeing.
bool lineAgrees(const LineSettings& sender, const LineSettings& receiver);

// Time one byte takes on the line: start bit, data bits, parity bit, stop bits.
Micros byteTime(const LineSettings& line);

} // namespace sim
