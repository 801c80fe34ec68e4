#pragma once
// What a station's ports are doing, for the shell that shows it (the command line's lines, the
// window's production view). Calls come from the ports' threads, each port's in order.

#include "production/journal.h"

#include <string>

struct UnitOutcome;

class ProduceEvents {
public:
    virtual ~ProduceEvents() = default;
    virtual void waiting(const std::string& /*port*/) {}
    virtual void cannotOpen(const std::string& /*port*/, const std::string& /*why*/) {}
    // A modem was found and is being worked on: "reading", "writing <setting>", "verifying".
    virtual void working(const std::string& /*port*/, const std::string& /*state*/) {}
    virtual void finished(const UnitOutcome& /*unit*/) {}
    // The journal's counts, at the start and after each unit, for a view that wants them.
    virtual bool wantsCounts() const { return false; }
    virtual void counted(const production::Report& /*report*/) {}
    virtual void noUnitsLeft() {}
};
