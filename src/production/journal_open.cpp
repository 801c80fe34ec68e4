#include "production/journal_open.h"

#include "production/journal_postgres.h"
#include "production/journal_sqlite.h"

#include <algorithm>

namespace production {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// Replaces the value of every `password=` parameter in a URL's query.
std::string hideQueryPasswords(std::string query) {
    size_t from = 0;
    while (from < query.size()) {
        const size_t end = std::min(query.find('&', from), query.size());
        const std::string_view param(query.data() + from, end - from);
        if (param.substr(0, 9) == "password=") {
            query.replace(from + 9, end - from - 9, "***");
            from += 9 + 3 + 1;
        } else {
            from = end + 1;
        }
    }
    return query;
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

std::unique_ptr<Journal> openJournal(const std::string& where) {
    return isServerJournal(where) ? openPostgresJournal(where) : openSqliteJournal(where);
}

} // namespace production
