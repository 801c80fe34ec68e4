#pragma once
// Each journal database's library sits in a module of ours (vantorell-journal-sqlite,
// vantorell-journal-postgresql) that is loaded when a journal of its kind is opened: a program
// that opens none never loads SQLite or libpq, nor what libpq brings along (OpenSSL, Kerberos,
// LDAP). Program and modules are built together, so C++ types cross the C entry.

#include "production/sql_connection.h"

#include <string>

// The number in the name goes up whenever sql::Connection, or anything else that crosses here,
// changes: a module of an older build is then refused instead of called.
#define VANTORELL_JOURNAL_ENTRY "vantorell_journal_connect_1"

extern "C" {
// Connects to the database `where` names; `shown` is how messages name it (without a password).
// The caller owns the connection. Throws production::JournalError.
[[gnu::visibility("default")]] production::sql::Connection*
vantorell_journal_connect_1(const std::string& where, const std::string& shown);
}

namespace production {
using JournalConnect = decltype(&vantorell_journal_connect_1);
} // namespace production
