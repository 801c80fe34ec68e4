#pragma once
// A station's unit as `produce` prints it.

#include "production/produce_events.h"
#include "production/produce_unit.h"

#include <iosfwd>
#include <mutex>
#include <string>

// "PASS  COM81  unit 17  6AFF-B8-EE0020  name=VT-00017 pin=4821", and the same as one JSON
// object.
std::string unitLine(const UnitOutcome& u);
std::string unitJson(const UnitOutcome& u);

// A station's events as the command line prints them: each line whole among the other ports'
// lines; with JSON only the units, one object each.
class LinePrinter : public ProduceEvents {
public:
    LinePrinter(std::ostream& out, bool json) : out_(out), json_(json) {}
    void waiting(const std::string& port) override;
    void cannotOpen(const std::string& port, const std::string& why) override;
    void finished(const UnitOutcome& unit) override;
    void noUnitsLeft() override;

private:
    void say(const std::string& text);

    std::mutex mutex_;
    std::ostream& out_;
    bool json_;
};
