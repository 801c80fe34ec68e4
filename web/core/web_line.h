#pragma once
// A modem line that the page carries: what the session writes and every change of line settings
// become actions, given out in order. A browser opens a serial port at its settings, so a
// change is a close and an open the page performs while the session waits: until the page
// confirms it, nothing written after it is given out and no time passes for the session.

#include "engine/session_line.h"

#include <cstdint>
#include <string>
#include <vector>

struct LineAction {
    enum Kind : uint8_t { Write, Reopen } kind = Write;
    std::string bytes;     // Write
    LineSettings settings; // Reopen
};

class WebLine : public SessionLine {
public:
    int write(const uint8_t* data, uint32_t count) override;
    // The page is asked to reopen; the session carries on as if it had, and is held until it has.
    std::string reconfigure(const LineSettings& settings) override;
    const LineSettings& settings() const override { return settings_; }
    // The page writes in order and lets what it wrote leave before it closes the port.
    void drainOutput() override {}
    void purgeInput() override {}

    // What the page is to do next, in order; taking empties it.
    std::vector<LineAction> take();
    bool awaitingReopen() const { return awaiting_ > 0; }
    // The page reopened the port (or could not: `error` says why).
    void reopened();
    bool closed() const { return closed_; }
    void close() { closed_ = true; }

private:
    std::vector<LineAction> actions_;
    LineSettings settings_{};
    int awaiting_ = 0; // reopens given out and not yet confirmed
    bool closed_ = false;
};
