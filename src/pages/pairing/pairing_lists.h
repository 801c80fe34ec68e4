#pragma once
// What pairing writes to each modem: one programming list per role, walked entry by entry, each
// entry sending its command only where the wanted value differs from what the modem reported
// (a few entries always send). And the check afterwards: which of the pairing's settings a
// modem's fresh listing does not show.

#include "protocol/modem_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class PairingRole { Master, Slave };

struct ProgrammingEntry {
    std::wstring command;
    bool marked = false; // the modem confirms it with "OK" before the next entry
};

inline constexpr uint8_t kProgrammingEntries = 14;

// Entry `index` of the role's list for the wanted and read settings, or nothing to send. A text
// that would carry a control character into the command line (and so split it into several
// commands) is never sent.
std::optional<ProgrammingEntry> programmingEntry(PairingRole role, uint8_t index,
                                                 const ModemSettings& wanted,
                                                 const ModemSettings& read);

// The pairing's targets (bond address, role, name, PIN code) that `listed` does not show, as
// the texts that name them, in that order. Addresses compare without regard to case.
std::vector<const char*> settingsNotTaken(const ModemSettings& wanted, const ModemSettings& listed);
