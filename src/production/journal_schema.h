#pragma once
// The journal's tables, one step per version. Plain types and statements that every SQL database
// takes, so a shared server can hold the same journal.

#include <span>

namespace production {

// kSchemaSteps[i] brings a journal of version i to version i + 1; a new version only appends.
std::span<const char* const> schemaSteps();
int schemaVersion();

} // namespace production
