#pragma once
// A modem probe answered by a simulated modem: it "hears" the modem at a speed when the modem's
// own line settings agree with what the probe would open the port with, trying the requested
// speed and then the fallback rates as the real probe does.

#include "protocol/baud.h"
#include "protocol/modem_probe.h"
#include "sim/sim_modem.h"

#include <string>
#include <vector>

class SimProbe : public ModemProbe {
public:
    explicit SimProbe(const sim::SimModem& modem) : modem_(&modem) {}

    int probe(const std::string& portName, uint32_t baudRate, uint8_t /*byteSize*/,
              uint8_t stopBits, uint8_t parity) override {
        calls.push_back({portName, baudRate, stopBits, parity});
        if (cannotOpen) {
            return kCannotOpen;
        }
        if (answers(baudRate, stopBits, parity)) {
            return kFoundAtRequested;
        }
        for (size_t i = 0; i < kProbeRates.size(); ++i) {
            if (answers(kProbeRates[i], stopBits, parity)) {
                return probeResultForRateIndex(static_cast<int>(i));
            }
        }
        return kNotFound;
    }

    struct Call {
        std::string portName;
        uint32_t baudRate;
        uint8_t stopBits, parity;
    };
    std::vector<Call> calls;
    bool cannotOpen = false;

private:
    bool answers(uint32_t baudRate, uint8_t stopBitsCode, uint8_t parity) const {
        if (modem_->gone() || modem_->config().faults.silent) {
            return false;
        }
        sim::LineSettings computer;
        computer.baud = baudRate;
        computer.stopBits = stopBitsCode == 2 ? 2 : 1;
        computer.parity = parity;
        return sim::lineAgrees(modem_->line(), computer);
    }

    const sim::SimModem* modem_;
};
