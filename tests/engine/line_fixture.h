#pragma once
// One modem line in virtual time, without any window: a simulated modem, the port wired to it,
// and the engine's link on that port. Each tick runs the link once, then moves the shared
// clock on by 10 ms and delivers what the modem sent.

#include "engine/modem_link.h"
#include "sim/air.h"
#include "sim/sim_modem.h"
#include "sim/sim_port.h"

#include <functional>
#include <string>
#include <vector>

class Recorder : public LinkObserver {
public:
    void stepEnded(const StepEvent& event) override { events.push_back(event); }
    void entryAnnounced(const char* row) override { rows.emplace_back(row); }
    void inquiryLineArrived(InquiryLine kind, std::string_view line) override {
        inquiry.push_back({kind, std::string(line)});
    }

    bool saw(WalkId walk, StepId step, Outcome outcome) const {
        for (const StepEvent& e : events) {
            if (e.walk == walk && e.step == step && e.outcome == outcome) {
                return true;
            }
        }
        return false;
    }

    struct Inquiry {
        InquiryLine kind;
        std::string line;
    };
    std::vector<StepEvent> events;
    std::vector<std::string> rows;
    std::vector<Inquiry> inquiry;
};

class Line : public PortListener {
public:
    Line(sim::ModemConfig config, sim::SimClock& clock, sim::Air* air = nullptr,
         LinkConfig linkConfig = {})
        : modem(std::move(config), air), port(modem, &clock), link(port, linkConfig) {
        port.setParameters(5, 115200, 8, 0, 0);
        port.open();
        port.setOwner(this);
        link.setObserver(&recorder);
    }
    void portDataArrived() override { link.dataArrived(); }

    // Commands sent, without their carriage return.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& write : port.writes()) {
            out.push_back(write.bytes.substr(0, write.bytes.size() - 1));
        }
        return out;
    }

    sim::SimModem modem;
    sim::SimPort port;
    ModemLink link;
    Recorder recorder;
};

// Runs the lines' links tick by tick on one clock.
class Bench {
public:
    void tick(std::initializer_list<Line*> lines) {
        for (Line* line : lines) {
            line->link.tick();
        }
        clock.advanceMs(sim::SimPort::kTickMs);
        for (Line* line : lines) {
            line->port.deliver();
        }
    }
    // Ticks until `done`; false when it did not hold within `limit` ticks.
    bool runUntil(std::initializer_list<Line*> lines, const std::function<bool()>& done,
                  int limit = 20000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            tick(lines);
        }
        return done();
    }
    bool runToIdle(Line& line, int limit = 20000) {
        return runUntil(
            {&line}, [&] { return line.link.idle(); }, limit);
    }
    // Opens the line's read-back and runs it to its end.
    bool readBack(Line& line) {
        line.link.start(walks::kReadBack);
        return runToIdle(line) &&
               line.recorder.saw(WalkId::ReadBack, StepId::AddressWait, Outcome::Done);
    }

    sim::SimClock clock;
    sim::Air air;
};
