#pragma once
// A computer on the other end of a simulated modem's line, with its own virtual clock.

#include "sim/sim_modem.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <string_view>

namespace simtest {

using sim::Micros;
using sim::ms;

struct Bench {
    explicit Bench(sim::SimModem& m) : modem(&m) {}

    // Sends bytes as they stand (a command needs its "\r").
    void send(std::string_view bytes) { modem->receive(bytes, computer, now); }
    // Lets `span` of time pass and returns what reached the computer meanwhile.
    std::string run(Micros span) {
        const Micros end = now + span;
        std::string out;
        for (auto due = modem->nextDue(); due && *due <= end; due = modem->nextDue()) {
            now = std::max(now, *due);
            out += modem->takeOutput(now, computer);
        }
        now = end;
        out += modem->takeOutput(now, computer);
        return out;
    }
    std::string say(std::string_view line, Micros wait = ms(500)) {
        send(line);
        return run(wait);
    }

    sim::SimModem* modem;
    sim::LineSettings computer; // 115200 8N1, like the modem's factory line
    Micros now = 0;
};

// Names the rows of a parameterised table by their `name` field.
struct RowName {
    template <class Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

namespace {
// Shows a row by its name where GoogleTest prints a parameter (and so in CTest's test names).
template <class Row>
requires requires(const Row& r) {
    r.name;
}
void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}
} // namespace

inline sim::ModemConfig configWith(uint8_t echo, uint8_t quiet) {
    sim::ModemConfig config;
    config.state.atE = echo;
    config.state.atQ = quiet;
    config.state.address = "0012-6F-00A1B2";
    return config;
}

} // namespace simtest
