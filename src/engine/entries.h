#pragma once
// The entries of a walk of changed settings: one per setting, each sending its command when the
// wanted value differs from what the modem reported (some always send). The save, the pair
// programming, the search and the connect walks list the same kinds of entry in their own
// orders; what differs between them is in these lists, not in code.

#include "engine/settings_schema.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Line settings the modem takes at once: the port must be reopened to go on talking to it.
enum class Reopen : uint8_t { None, Baud, StopBits, Parity };

struct Entry {
    Field field;
    bool always = false;            // sent whether or not the values differ
    bool confirmed = false;         // the modem must answer "OK" before the walk goes on
    Reopen reopen = Reopen::None;   // sending it ends the walk with a request to reopen
    std::optional<uint8_t> value{}; // sent in place of the wanted value
    bool storesValue = false;       // ...and written into the wanted record first
    const char* announce = nullptr; // a row the page lists when the entry is sent
};

using Entries = std::span<const Entry>;

// The command entry `entry` sends for these records, or nothing. With refuseControlText a
// text that would carry a control character into the line (and so split it into several
// commands) is never sent.
std::optional<std::wstring> entryCommand(const Entry& entry, ModemSettings& wanted,
                                         const ModemSettings& read, bool refuseControlText);

namespace entries {
extern const Entries kSave;
extern const Entries kProgramSlave;
extern const Entries kProgramMaster;
extern const Entries kSearch;
extern const Entries kConnect;
} // namespace entries
