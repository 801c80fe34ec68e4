/*
 * Hands the command-line options to the station's set-up functions of the same names and writes
 * the outcome to err. The overloads differ in their parameters: those defined here take CliOptions
 * or a stream, and call the others for the work.
 */
#include "cli/produce_setup.h"

#include "protocol/printable.h"

#include <ostream>

std::string journalPlace(const CliOptions& o) {
    return journalPlace(o.units, o.journal);
}

std::vector<UnitSettings> unitsOf(const CliOptions& o) {
    return unitsOf(UnitsRequest{o.units, o.count, {o.namePattern, o.pin == "random"}});
}

void loadOrResume(production::Journal& journal, const std::string& shown,
                  const std::vector<UnitSettings>& units, std::ostream& err) {
    // Zero means nothing was loaded, so a resumed journal prints no line here.
    if (const size_t loaded = loadOrResume(journal, shown, units); loaded != 0) {
        err << "loaded " << loaded << " units into " << printable(shown) << "\n";
    }
}

void printState(production::Journal& journal, const std::string& shown, std::ostream& err) {
    const production::Counts c = journal.report().total;
    err << printable(shown) << ": " << heldUnits(c) << " units, " << c.done << " done, " << c.failed
        << " failed, " << c.claimed << " claimed, "
        << (c.setAside == 0 ? "" : std::to_string(c.setAside) + " set aside, ") << c.left
        << " left\n";
}
