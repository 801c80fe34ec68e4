#include "production/journal_schema.h"

#include <array>

namespace production {

namespace {

// Units are numbered by the loader, so no engine-specific automatic keys are needed. Times are
// UTC ISO 8601 text, which sorts as it reads. Lists of settings are comma-separated keys.
constexpr std::array<const char*, 3> kSteps{
    // 1: units and their values.
    "CREATE TABLE schema_version (version INTEGER NOT NULL);"
    "INSERT INTO schema_version (version) VALUES (0);"
    "CREATE TABLE units ("
    " id INTEGER PRIMARY KEY,"
    " state VARCHAR(16) NOT NULL DEFAULT 'free',"
    " station VARCHAR(200),"
    " tool_version VARCHAR(64),"
    " address VARCHAR(64),"
    " port VARCHAR(400),"
    " adapter VARCHAR(400),"
    " started VARCHAR(32),"
    " ended VARCHAR(32));"
    "CREATE TABLE unit_values ("
    " unit_id INTEGER NOT NULL REFERENCES units (id),"
    " setting VARCHAR(32) NOT NULL,"
    " value VARCHAR(400) NOT NULL,"
    " PRIMARY KEY (unit_id, setting));"
    "CREATE INDEX units_by_address ON units (address);",
    // 2: which settings a result changed and which it could not.
    "ALTER TABLE units ADD COLUMN changed TEXT;"
    "ALTER TABLE units ADD COLUMN failed TEXT;",
    // 3: when a write to the unit's modem began; such a unit is never given to another modem.
    "ALTER TABLE units ADD COLUMN write_began VARCHAR(32);",
};

} // namespace

std::span<const char* const> schemaSteps() {
    return kSteps;
}

int schemaVersion() {
    return static_cast<int>(kSteps.size());
}

} // namespace production
