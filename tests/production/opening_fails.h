#pragma once
// What opening a journal says when it fails; "opened" when it did not fail.

#include "production/journal_open.h"

#include <string>

inline std::string openingFails(const std::string& where) {
    try {
        production::openJournal(where);
    } catch (const production::JournalError& e) {
        return e.what();
    }
    return "opened";
}
