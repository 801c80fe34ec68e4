#pragma once
// What the page does with a WebPort, over a simulated modem in virtual time: it carries out the
// port's actions in order (bytes onto the line at the settings the port was last opened with,
// reopens confirmed at once), hands over what the modem sent and ticks every 10 ms.

#include "sim/air.h"
#include "sim/sim_modem.h"
#include "web/core/web_port.h"

#include <optional>
#include <string>
#include <vector>

struct PageDouble {
    explicit PageDouble(sim::ModemConfig config = {}, sim::Air* air = nullptr)
        : modem(std::move(config), air) {}

    static sim::LineSettings simLine(const LineSettings& l) {
        return {.baud = l.baudRate,
                .dataBits = 8,
                .stopBits = static_cast<uint8_t>(l.stopBits == 2 ? 2 : 1),
                .parity = l.parity};
    }

    // One 10 ms step of the page at virtual time `now`.
    void step(sim::Micros now) {
        for (LineAction& a : port.takeActions()) {
            if (a.kind == LineAction::Reopen) {
                reopens.push_back(a.settings);
                const bool refused = refuseParity && a.settings.parity != 0;
                open = refused ? std::nullopt : std::optional(simLine(a.settings));
                port.reopened(refused ? "NetworkError: Failed to open serial port." : "");
            } else if (open && !unplugged) {
                sent += a.bytes;
                modem.receive(a.bytes, *open, now);
            }
        }
        modem.advance(now);
        if (!unplugged) {
            const std::string out = modem.takeOutput(now, open);
            if (!out.empty()) {
                port.received(reinterpret_cast<const uint8_t*>(out.data()),
                              static_cast<uint32_t>(out.size()));
            }
        }
        port.tick(static_cast<double>(now) / sim::kMicrosPerMs);
        for (auto& e : port.takeEvents()) {
            events.push_back(std::move(e));
        }
    }

    // The last "done" event, or empty.
    std::string done() const {
        for (auto it = events.rbegin(); it != events.rend(); ++it) {
            if (it->find(R"("e":"done")") != std::string::npos) {
                return *it;
            }
        }
        return {};
    }
    bool saw(const std::string& part) const {
        for (const auto& e : events) {
            if (e.find(part) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    sim::SimModem modem;
    WebPort port;
    std::optional<sim::LineSettings> open;
    std::vector<LineSettings> reopens;
    std::vector<std::string> events;
    std::string sent;
    bool refuseParity = false; // an adapter that opens only without parity
    bool unplugged = false;
};

// Runs the pages together on one clock, a step at least, until `done` holds or `limitMs`
// passed.
template <class Done>
bool runPages(std::initializer_list<PageDouble*> pages, sim::Micros& now, Done done,
              int limitMs = 200'000) {
    for (int t = 0; t < limitMs / 10; ++t) {
        now += sim::ms(10);
        for (PageDouble* p : pages) {
            p->step(now);
        }
        if (done()) {
            return true;
        }
    }
    return done();
}
