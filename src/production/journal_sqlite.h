#pragma once
// The journal in one SQLite file, for the stations of one machine or a shared folder.

#include "production/journal.h"

#include <memory>
#include <string>

namespace production {

// Creates the file if it is not there and brings an older journal up to this version; refuses
// a journal written by a newer program. Throws JournalError.
std::unique_ptr<Journal> openSqliteJournal(const std::string& path);

} // namespace production
