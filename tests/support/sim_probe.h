#pragma once
// A ModemProbe answered by simulated modems, one per port name. Like the real probe it tries the
// requested line settings first and then the fallback speeds, keeping stop bits and parity. A
// port whose page-side port double is open counts as in use and cannot be opened (-2), as the
// real port is opened exclusively.

#include "protocol/baud.h"
#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"
#include "sim/sim_modem.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

class SimProbe : public ModemProbe {
public:
    // `inUseBy`: the port double the page opens for this name, if any.
    void add(const std::string& portName, sim::SimModem& modem,
             const ModemPort* inUseBy = nullptr) {
        ports_[portName] = {&modem, inUseBy};
    }

    int probe(const std::string& portName, uint32_t baudRate, uint8_t byteSize, uint8_t stopBits,
              uint8_t parity) override {
        calls.push_back(portName);
        if (forcedResult) {
            return *forcedResult;
        }
        const auto found = ports_.find(portName);
        if (found == ports_.end() ||
            (found->second.inUseBy != nullptr && found->second.inUseBy->isOpen())) {
            return kCannotOpen;
        }
        const sim::SimModem& modem = *found->second.modem;
        if (answers(modem, baudRate, byteSize, stopBits, parity)) {
            return kFoundAtRequested;
        }
        for (size_t i = 0; i < kProbeRates.size(); ++i) {
            if (answers(modem, kProbeRates[i], byteSize, stopBits, parity)) {
                return probeResultForRateIndex(static_cast<int>(i));
            }
        }
        return kNotFound;
    }

    std::optional<int> forcedResult; // answers every probe when set
    std::vector<std::string> calls;

private:
    struct Entry {
        sim::SimModem* modem = nullptr;
        const ModemPort* inUseBy = nullptr;
    };

    static bool answers(const sim::SimModem& modem, uint32_t baudRate, uint8_t byteSize,
                        uint8_t stopBits, uint8_t parity) {
        sim::LineSettings computer;
        computer.baud = baudRate;
        computer.dataBits = byteSize;
        computer.stopBits = stopBits == 0 ? 1 : stopBits == 2 ? 2 : 0;
        computer.parity = parity;
        return !modem.gone() && !modem.config().faults.silent &&
               sim::lineAgrees(computer, modem.line());
    }

    std::map<std::string, Entry> ports_;
};
