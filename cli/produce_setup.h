#pragma once
// What a station needs before its ports are programmed: where its journal is, the units it
// loads, and the journal loaded with them or resumed. The command line and the window's
// production view start a station with the same steps.

#include "cli/options.h"
#include "cli/unit_values.h"
#include "production/journal.h"

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

// A station that cannot start as asked; the text says what to give instead.
struct ProduceError {
    std::string text;
};

// The journal named, or the one beside the units table: units.csv -> units.journal.
std::string journalPlace(const CliOptions& o);
int64_t heldUnits(const production::Counts& c);
// This machine's name, the station's name when none is given.
std::string hostName();
// The units the options make: the table's rows or --count units, with names and PINs made.
std::vector<UnitSettings> unitsOf(const CliOptions& o);
// Loads an empty journal with the units, or resumes one that holds the same number.
void loadOrResume(production::Journal& journal, const std::string& shown,
                  const std::vector<UnitSettings>& units, std::ostream& err);
void printState(production::Journal& journal, const std::string& shown, std::ostream& err);
