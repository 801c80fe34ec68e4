/*
 * Turns a unit's outcome into one line of text or one JSON object, and prints a station's events
 * from several ports onto one stream. Both forms come from the same UnitOutcome, and json_ picks
 * between them. Finished units are written in either mode; the other events go through say, which
 * drops them under JSON so that the output holds unit objects only.
 */
#include "cli/produce_lines.h"

#include "cli/json.h"
#include "protocol/printable.h"

#include <ostream>

namespace {

using production::Claim;

const char* claimName(Claim::Outcome outcome) {
    switch (outcome) {
    case Claim::New: return "new";
    case Claim::Again: return "again";
    case Claim::AlreadyDone: return "already_done";
    case Claim::NoneLeft: return "none_left";
    }
    return "none_left";
}

} // namespace

std::string unitLine(const UnitOutcome& u) {
    // Indexed by the verdict, so the words must keep the order of its values; the table in
    // unitJson has the same tie.
    static constexpr const char* kWords[] = {"PASS", "FAIL", "SKIP"};
    const std::string details = unitDetails(u);
    return printable(std::string(kWords[u.verdict]) + "  " + u.port.port) +
           (details.empty() ? "" : "  " + details);
}

std::string unitJson(const UnitOutcome& u) {
    static constexpr const char* kWords[] = {"pass", "fail", "skip"};
    std::string out = std::string("{\"verdict\":\"") + kWords[u.verdict] +
                      "\",\"port\":" + jsonString(u.port.port) +
                      ",\"device\":" + jsonString(u.port.device) +
                      ",\"address\":" + (u.address.empty() ? "null" : jsonString(u.address));
    // A claim of NoneLeft has no unit behind it: unit is null and values stays {}, while claim
    // still says "none_left". With no claim at all, claim is null too.
    const bool hasUnit = u.claim && u.claim->outcome != Claim::NoneLeft;
    out += ",\"unit\":" + (hasUnit ? std::to_string(u.claim->unit) : std::string("null"));
    out += ",\"claim\":" + (u.claim ? jsonString(claimName(u.claim->outcome)) : "null");
    std::string values;
    if (hasUnit) {
        for (const auto& [key, value] : u.claim->values) {
            values += (values.empty() ? "" : ",") + jsonString(key) + ":" + jsonString(value);
        }
    }
    out += ",\"values\":{" + values + "}";
    // Left out for a port that was not programmed, so a missing list differs from an empty one.
    if (u.port.programmed) {
        out += ",\"changed\":" + jsonList(u.port.changed) + ",\"failed\":" + jsonList(u.failed);
    }
    if (!u.reason.empty()) {
        out += ",\"reason\":" + jsonString(u.reason);
    }
    return out + ",\"ms\":" + std::to_string(u.port.ms) + "}";
}

void LinePrinter::waiting(const std::string& port) {
    say(port + "  waiting for a modem");
}

void LinePrinter::cannotOpen(const std::string& port, const std::string& why) {
    say(port + "  cannot be opened: " + why);
}

void LinePrinter::finished(const UnitOutcome& unit) {
    // say takes this same mutex, which is not recursive, so it must not be called from here.
    const std::lock_guard lock(mutex_);
    out_ << (json_ ? unitJson(unit) : unitLine(unit)) << "\n" << std::flush;
}

void LinePrinter::noUnitsLeft() {
    say("no units left in the journal");
}

void LinePrinter::say(const std::string& text) {
    if (!json_) {
        const std::lock_guard lock(mutex_);
        out_ << printable(text) << "\n" << std::flush;
    }
}
