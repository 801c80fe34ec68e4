/*
 * Picks a journal's backend from the form of its name, loads that backend's module and wraps the
 * connection it returns in a Journal. A PostgreSQL URL goes to the server backend, anything else
 * is taken as a file path. loadJournalModule runs the same module search as opening does but stops
 * before connecting. The network file system check is a separate call, refuseJournalOnShare, to be
 * made before opening.
 */
#include "production/journal_open.h"

#include "platform/file_system.h"
#include "platform/module_loader.h"
#include "production/journal_module.h"
#include "production/journal_sql.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace production {

namespace {

// compare clips its range to the text's length, so a text shorter than the prefix simply compares
// unequal.
bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Replaces the value of every `password=` parameter in a URL's query.
std::string hideQueryPasswords(std::string query) {
    size_t from = 0;
    while (from < query.size()) {
        // The last parameter has no '&' after it; min turns npos into the end of the text.
        const size_t end = std::min(query.find('&', from), query.size());
        const std::string_view param(query.data() + from, end - from);
        if (param.substr(0, 9) == "password=") {
            // `param` points into `query` and must not be used after this. In
            // "password=secret&x=1" the value becomes "***" and `from` moves to 13, the 'x' just
            // past the '&'.
            query.replace(from + 9, end - from - 9, "***");
            from += 9 + 3 + 1;
        } else {
            from = end + 1;
        }
    }
    return query;
}

// `kind` is the word for messages; `module` is the base name from which the module's file name is
// made.
struct Backend {
    const char* kind;
    const char* module;
};
constexpr Backend kSqlite{"SQLite", "vantorell-journal-sqlite"};
constexpr Backend kPostgres{"PostgreSQL", "vantorell-journal-postgresql"};

// Set, the one folder the modules are looked for in (the tests' own, a developer's).
constexpr const char* kModulesVariable = "VANTORELL_JOURNAL_MODULES";

// Only the user's own choice and the program's folders: never the working folder, nor one that
// a file or a journal's name could point to, since whatever is loaded runs as the program.
std::vector<std::filesystem::path> moduleFolders(const char* chosen) {
    if (chosen != nullptr) {
        return {chosen};
    }
    const std::filesystem::path program = module_loader::programFolder();
    // With no folders to try, loadConnect ends in its "no folder" message.
    if (program.empty()) {
        return {};
    }
    // The installed layout, which the build folder repeats; then a program copied on its own.
    return {(program / VANTORELL_MODULES_FROM_BIN).lexically_normal(), program};
}

// The first folder that has the file decides: a module that is there but cannot be used throws at
// once, and no later folder is tried.
JournalConnect loadConnect(const Backend& backend) {
    const char* chosen = std::getenv(kModulesVariable);
    // A variable set to nothing counts as not set, so the program's own folders are searched.
    if (chosen != nullptr && *chosen == '\0') {
        chosen = nullptr;
    }
    const std::string file = module_loader::fileName(backend.module);
    const std::string remedy =
        std::string(": reinstall vantorell, or build the target ") + backend.module;
    std::string looked;
    for (const std::filesystem::path& folder : moduleFolders(chosen)) {
        const std::filesystem::path path = folder / file;
        looked += (looked.empty() ? "" : ", ") + folder.string();
        std::error_code error;
        // The error_code form does not throw: a folder that cannot be examined is passed over like
        // one without the file.
        if (!std::filesystem::exists(path, error)) {
            continue;
        }
        std::string why;
        if (void* entry = module_loader::entry(path, VANTORELL_JOURNAL_ENTRY, why)) {
            return reinterpret_cast<JournalConnect>(entry);
        }
        throw JournalError("the " + std::string(backend.kind) + " journal cannot use " +
                           path.string() + " (" + why + ")" + remedy);
    }
    if (chosen != nullptr) {
        looked += std::string(", as ") + kModulesVariable + " says";
    }
    throw JournalError("the " + std::string(backend.kind) + " journal needs " + file +
                       " (looked in " + (looked.empty() ? "no folder" : looked) + ")" + remedy);
}

// The module's entry returns a raw pointer that the caller owns, so it goes straight into a
// unique_ptr. It gets the real `where` to connect with and the masked one for its messages.
std::unique_ptr<Journal> openWith(const Backend& backend, const std::string& where) {
    const JournalConnect connect = loadConnect(backend);
    return sqlJournal(std::unique_ptr<sql::Connection>(connect(where, shownJournal(where))));
}

} // namespace

bool isServerJournal(const std::string& where) {
    return startsWith(where, "postgresql://") || startsWith(where, "postgres://");
}

std::string shownJournal(const std::string& where) {
    if (!isServerJournal(where)) {
        return where;
    }
    const size_t authority = where.find("://") + 3;
    // The query is split off first and masked by its own rules, so an '@' or ':' in it cannot be
    // mistaken for part of the user and host.
    const size_t query = std::min(where.find('?', authority), where.size());
    std::string shown = where.substr(0, query);
    // user:password@host - the last '@' ends the user part, as a password may hold one.
    const size_t at = shown.rfind('@', std::min(shown.find('/', authority), shown.size()));
    if (at != std::string::npos && at >= authority) {
        const size_t colon = shown.find(':', authority);
        if (colon != std::string::npos && colon < at) {
            shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    if (query < where.size()) {
        shown += "?" + hideQueryPasswords(where.substr(query + 1));
    }
    return shown;
}

void refuseJournalOnShare(const std::string& where) {
    refuseJournalOnShare(where, file_system::typeOf);
}

void refuseJournalOnShare(const std::string& where,
                          const std::function<std::string(const std::string&)>& typeOf) {
    // A server does its own locking, so the file system is not asked about a URL.
    if (isServerJournal(where)) {
        return;
    }
    const std::string type = typeOf(where);
    if (!file_system::isNetwork(type)) {
        return;
    }
    throw JournalError(where + " lies on a network file system (" + type +
                       "), where SQLite's locking cannot be trusted and two stations could take "
                       "one unit: keep the journal on this computer's own disk, or let the "
                       "stations share a PostgreSQL journal (postgresql://USER@HOST/DATABASE)");
}

std::unique_ptr<Journal> openJournal(const std::string& where) {
    return isServerJournal(where) ? openPostgresJournal(where) : openSqliteJournal(where);
}

void loadJournalModule(const std::string& where) {
    // The entry point is dropped; loading the module is the whole purpose, and a failure throws
    // from loadConnect.
    loadConnect(isServerJournal(where) ? kPostgres : kSqlite);
}

std::unique_ptr<Journal> openSqliteJournal(const std::string& path) {
    return openWith(kSqlite, path);
}

std::unique_ptr<Journal> openPostgresJournal(const std::string& url) {
    return openWith(kPostgres, url);
}

} // namespace production
