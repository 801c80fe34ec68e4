#pragma once
// What a station needs before its ports are programmed: where its journal is, the units it
// loads, and the journal loaded with them or resumed. The command line and the window's
// production view start a station with the same steps.

#include "production/journal.h"
#include "production/unit_values.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// A station that cannot start as asked; the text says what to give instead.
struct ProduceError {
    std::string text;
};

// The journal named, or the one beside the units table: units.csv -> units.journal.
std::string journalPlace(const std::string& units, const std::string& journal);
// The units a journal holds, whatever became of them.
int64_t heldUnits(const production::Counts& c);
// This machine's name, the station's name when none is given.
std::string hostName();

// Where a run's units come from: a units table, or a number of units, with made values.
struct UnitsRequest {
    std::string table;
    std::optional<int64_t> count;
    UnitRecipe recipe;
};
// The table's rows or `count` units, with names and PINs made; none when neither is given.
std::vector<UnitSettings> unitsOf(const UnitsRequest& request);
// Loads an empty journal with the units (and says how many), or resumes one that holds the same
// number (0).
size_t loadOrResume(production::Journal& journal, const std::string& shown,
                    const std::vector<UnitSettings>& units);
