#pragma once
// Where a journal is kept: a file (SQLite) or a shared server named by a URL.

#include "production/journal.h"

#include <functional>
#include <memory>
#include <string>

namespace production {

// "postgresql://..." or "postgres://...": anything else names a file.
bool isServerJournal(const std::string& where);

// The journal named by a file path or a server URL, opened and brought up to this version.
// Throws JournalError, whose text never holds a password.
std::unique_ptr<Journal> openJournal(const std::string& where);

// Loads the module (and the libraries it brings) that opening the journal at `where` needs,
// without opening it; throws JournalError as openJournal would. A program that opens its journal
// on a thread of its own loads it first, before starting any thread: wine (8) can crash loading a
// library with thread-local storage, as these are, while another thread is starting.
void loadJournalModule(const std::string& where);

// The journal in an SQLite file, which is made if it is not there.
std::unique_ptr<Journal> openSqliteJournal(const std::string& path);

// The journal in the PostgreSQL database of
// "postgresql://[user[:password]@][host][:port]/database[?...]", whose tables are made if it is
// empty.
std::unique_ptr<Journal> openPostgresJournal(const std::string& url);

// Throws JournalError, before anything is opened or written, when `where` is a journal file on
// a file system of another machine: SQLite's locks cannot be trusted there, so two stations
// could both take one unit. `typeOf` tells the file system's type (file_system::typeOf).
void refuseJournalOnShare(const std::string& where);
void refuseJournalOnShare(const std::string& where,
                          const std::function<std::string(const std::string&)>& typeOf);

// `where` as it may be shown or logged: a password in it is replaced by "***".
std::string shownJournal(const std::string& where);

} // namespace production
