#pragma once
// How the Port Open toggle asks whether a modem answers on a port, and at which speed. The
// production side is CFindDevice; tests answer with the simulated modem. The window calls it off
// its own thread, one probe at a time.

#include "protocol/port_error.h"

#include <cstdint>
#include <string>
#include <utility>

// `code`: 0 answered at the requested speed; 1-8 answered at kProbeRates[8 - code]; -1 no
// answer at any speed; -2 the port cannot be opened or configured, and `error` says why.
struct ProbeResult {
    explicit ProbeResult(int resultCode, PortError why = {})
        : code(resultCode), error(std::move(why)) {}

    int code;
    PortError error;
};

class ModemProbe {
public:
    static constexpr int kFoundAtRequested = 0;
    static constexpr int kNotFound = -1;
    static constexpr int kCannotOpen = -2;

    virtual ~ModemProbe() = default;

    // Shows nothing. Stop-bit code 0 one, 2 two; parity code 0 none, 1 odd, 2 even.
    virtual ProbeResult probe(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                              uint8_t stopBits, uint8_t parity) = 0;
};
