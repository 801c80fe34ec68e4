#pragma once
// The journal in a PostgreSQL database, shared by the stations of a line.

#include "production/journal.h"

#include <memory>
#include <string>

namespace production {

// `url` is "postgresql://[user[:password]@][host][:port]/database[?...]". Creates the tables in
// an empty database and upgrades an older journal; refuses a newer one. Throws JournalError,
// whose text never holds the password.
std::unique_ptr<Journal> openPostgresJournal(const std::string& url);

} // namespace production
