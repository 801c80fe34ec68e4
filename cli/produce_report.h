#pragma once
// What a production journal holds: counts per station as a table, every unit as CSV, or both
// as JSON lines.

#include "cli/options.h"
#include "production/journal.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

// The report --report asks for on the journal at `where`; throws JournalError.
int reportJournal(const std::string& where, const CliOptions& o, std::ostream& out,
                  std::ostream& err);

// `shown` is the journal as it may be printed.
std::string reportTable(const production::Report& report, const std::string& shown);
std::string reportCsv(const std::vector<production::UnitRecord>& units);
std::string reportJson(const std::vector<production::UnitRecord>& units,
                       const production::Report& report, const std::string& shown);
