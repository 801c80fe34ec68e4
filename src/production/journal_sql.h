#pragma once
// The journal on any database the SQL connection reaches.

#include "production/journal.h"
#include "production/sql_connection.h"

#include <memory>

namespace production {

// Brings the database up to this program's schema (refusing a newer one) and keeps the journal
// in it. Throws JournalError.
std::unique_ptr<Journal> sqlJournal(std::unique_ptr<sql::Connection> db);

} // namespace production
