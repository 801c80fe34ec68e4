#pragma once
// A units table (".csv"): a header naming settings by their keys (name,pin,...), then one unit
// per row, the values each unit of a production run receives. The whole table is checked before
// anything is written, so a typing error in row 900 is found before unit 1 is programmed.
// Tables come as spreadsheets save them: ',' ';' or tab separated, header keys in any case.

#include "station/settings_keys.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

struct UnitRow {
    int line = 0;                              // where the row starts in the file
    Target target;                             // the row's values, checked
    std::map<std::string, std::string> values; // key name -> value as the file gives it
};

struct UnitsTable {
    std::vector<Key> keys; // in the header's order
    std::vector<UnitRow> rows;
};

struct UnitsError {
    std::string text; // names the file, line and key
};

// `name` stands for the file in messages.
std::variant<UnitsTable, UnitsError> parseUnits(const std::string& name, std::string_view text);
std::variant<UnitsTable, UnitsError> readUnits(const std::string& path);
