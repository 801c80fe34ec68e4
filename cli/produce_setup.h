#pragma once
// The station's set-up as the command line asks for it and says it.

#include "cli/options.h"
#include "production/journal.h"
#include "production/station_setup.h"

#include <iosfwd>
#include <string>
#include <vector>

// The journal --journal names, or the one beside --units.
std::string journalPlace(const CliOptions& o);
// The units the options make: the table's rows or --count units, with names and PINs made.
std::vector<UnitSettings> unitsOf(const CliOptions& o);
// Loads an empty journal with the units, or resumes one that holds the same number; says which.
void loadOrResume(production::Journal& journal, const std::string& shown,
                  const std::vector<UnitSettings>& units, std::ostream& err);
void printState(production::Journal& journal, const std::string& shown, std::ostream& err);
