#pragma once
// A ModemProbe answered by a simulated modem, for page tests: the modem "answers" at a speed
// when its serial settings agree with the ones asked for. Like the real probe it tries the
// requested speed first, then the fallback rates fastest first; a silent or vanished modem is
// not found. `forced` makes every probe return that result (-2: the port cannot be opened).

#include "protocol/baud.h"
#include "protocol/modem_probe.h"
#include "sim/sim_modem.h"

#include <optional>
#include <string>
#include <vector>

class SimProbe : public ModemProbe {
public:
    explicit SimProbe(sim::SimModem& modem) : modem_(&modem) {}

    ProbeResult probe(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                      uint8_t stopBits, uint8_t parity) override {
        calls.push_back({portName, baudRate, stopBits, parity});
        if (forced) {
            return ProbeResult(*forced);
        }
        if (answersAt(baudRate, stopBits, parity)) {
            return ProbeResult(kFoundAtRequested);
        }
        for (size_t i = 0; i < kProbeRates.size(); ++i) {
            if (answersAt(kProbeRates[i], stopBits, parity)) {
                return ProbeResult(probeResultForRateIndex(static_cast<int>(i)));
            }
        }
        (void)byteSize; // the real probe always uses 8 data bits
        return ProbeResult(kNotFound);
    }

    struct Call {
        std::string portName;
        uint32_t baudRate;
        uint8_t stopBits, parity;
    };
    std::vector<Call> calls;
    std::optional<int> forced;

private:
    bool answersAt(uint32_t baudRate, uint8_t stopBits, uint8_t parity) const {
        if (modem_->gone() || modem_->faults().silent) {
            return false;
        }
        sim::LineSettings computer;
        computer.baud = baudRate;
        computer.stopBits = stopBits == 2 ? 2 : 1;
        computer.parity = parity;
        return sim::lineAgrees(computer, modem_->line());
    }

    sim::SimModem* modem_;
};
