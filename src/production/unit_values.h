#pragma once
// The units of a production run: the rows of a units table, or a number of units, with names
// made from a pattern and random PINs added. Everything is made and checked before the journal
// is loaded, so that what a modem receives is on record first.

#include "production/units_table.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// key name -> value, as the journal keeps a unit's values
using UnitSettings = std::map<std::string, std::string>;

struct UnitRecipe {
    std::string namePattern; // "VT-{n:05}"; empty: no names made
    bool randomPins = false;
};

struct MadeName {
    std::string name;
    std::string error; // what is wrong with the pattern, or empty
};

// The name for unit n (from 1): "{n}" is the number, "{n:5}" padded with blanks to 5 places,
// "{n:05}" with zeros.
MadeName nameFromPattern(const std::string& pattern, int64_t n);

// Four digits from the system's random source.
std::string randomPin();

// The table's units (or `count` units without values) with the made values added; an error
// text naming the option or the unit when a value would not be accepted.
std::variant<std::vector<UnitSettings>, std::string>
makeUnits(const UnitsTable* table, int64_t count, const UnitRecipe& recipe);
