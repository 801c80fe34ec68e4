/*
 * Works out the modem command, if one is due, for an entry of a command list. entryCommand() looks
 * up the setting's row and compares the wanted settings with those read: text rows go through
 * textCommand(), the others compare a byte. An entry's always flag sends without a difference, and
 * its value is sent in place of the wanted byte. The lists further down fix which settings each
 * job covers and in what order.
 */
#include "engine/entries.h"

#include "engine/codes.h"
#include "engine/refused_text.h"
#include "protocol/messages.h"

#include <array>

namespace {

// The difference is judged on row.text even when the row sends another field through sentText, so
// a change in that other field alone sends nothing unless `always` is set. Refused control text
// wins over `always`.
std::optional<std::wstring> textCommand(const SettingRow& row, const ModemSettings& wanted,
                                        const ModemSettings& read, bool always,
                                        bool refuseControlText) {
    const std::wstring& value = wanted.*(row.sentText != nullptr ? row.sentText : row.text);
    const bool differs = wanted.*row.text != read.*row.text;
    if (!(differs || always) || (refuseControlText && hasControlCharacter(value))) {
        return std::nullopt;
    }
    return row.textCommand(value);
}

} // namespace

std::optional<std::wstring> entryCommand(const Entry& entry, ModemSettings& wanted,
                                         const ModemSettings& read, bool refuseControlText) {
    const SettingRow* row = rowOf(entry.field);
    if (row == nullptr) {
        return std::nullopt;
    }
    if (row->textCommand != nullptr) {
        return textCommand(*row, wanted, read, entry.always, refuseControlText);
    }
    // Stored before the comparison, so `wanted` agrees with what is sent. Without storesValue the
    // value is sent but not recorded: with wanted result codes at 1, the search list sends 0 and
    // `wanted` keeps 1, which a later entry without a value still sends.
    if (entry.value && entry.storesValue) {
        wanted.*row->byte = *entry.value;
    }
    if (!entry.always && wanted.*row->byte == read.*row->byte) {
        return std::nullopt;
    }
    return row->byteCommand(entry.value.value_or(wanted.*row->byte));
}

namespace entries {
namespace {

// Both are 0: for these two settings a 0 byte means on and a 1 byte off.
constexpr uint8_t kResultCodesOn = byteOf(ResultCodes::Sent);
constexpr uint8_t kAutoConnectOn = byteOf(AutoConnect::On);

// The three entries with a reopen stand last, so the other settings have had their turn before the
// first of them.
const std::array kSaveList{
    Entry{.field = Field::Echo},
    Entry{.field = Field::Bond},
    Entry{.field = Field::Sleep},
    Entry{.field = Field::Name},
    Entry{.field = Field::PinCode},
    Entry{.field = Field::Escape},
    Entry{.field = Field::Flow, .confirmed = true},
    Entry{.field = Field::Discoverable, .confirmed = true},
    Entry{.field = Field::Role, .confirmed = true},
    Entry{.field = Field::AutoConnect, .confirmed = true},
    Entry{.field = Field::ResultCodes, .always = true},
    Entry{.field = Field::Baud, .reopen = Reopen::Baud},
    Entry{.field = Field::StopBits, .reopen = Reopen::StopBits},
    Entry{.field = Field::Parity, .reopen = Reopen::Parity},
};

// The slave takes its line settings with the others; the master keeps the ones it was opened
// with, and sets its result codes before its auto-connect.
const std::array kSlaveList{
    Entry{.field = Field::Echo},
    Entry{.field = Field::Bond},
    Entry{.field = Field::Sleep},
    Entry{.field = Field::StopBits},
    Entry{.field = Field::Baud},
    Entry{.field = Field::Parity},
    Entry{.field = Field::Name},
    Entry{.field = Field::PinCode},
    Entry{.field = Field::Escape},
    Entry{.field = Field::Flow, .confirmed = true},
    Entry{.field = Field::Discoverable, .confirmed = true},
    Entry{.field = Field::Role, .confirmed = true},
    Entry{.field = Field::AutoConnect, .confirmed = true},
    Entry{.field = Field::ResultCodes, .always = true},
};

// The Nothing entries hold the places where kSlaveList has stop bits, baud and parity, so Name is
// index 6 and Role index 11 in both 14-entry lists; after that the last two entries are swapped.
const std::array kMasterList{
    Entry{.field = Field::Echo},
    Entry{.field = Field::Bond},
    Entry{.field = Field::Sleep},
    Entry{.field = Field::Nothing},
    Entry{.field = Field::Nothing},
    Entry{.field = Field::Nothing},
    Entry{.field = Field::Name},
    Entry{.field = Field::PinCode},
    Entry{.field = Field::Escape},
    Entry{.field = Field::Flow, .confirmed = true},
    Entry{.field = Field::Discoverable, .confirmed = true},
    Entry{.field = Field::Role, .confirmed = true},
    Entry{.field = Field::ResultCodes, .always = true},
    Entry{.field = Field::AutoConnect, .confirmed = true},
};

// A search needs a master with auto-connect off that confirms what it is told.
const std::array kSearchList{
    Entry{.field = Field::Echo},
    Entry{.field = Field::ResultCodes, .always = true, .value = kResultCodesOn},
    Entry{.field = Field::Role, .confirmed = true, .announce = msg::kSetMasterRow},
    Entry{.field = Field::AutoConnect, .confirmed = true, .announce = msg::kDisableAutoConnectRow},
    Entry{.field = Field::ResultCodes, .always = true, .value = kResultCodesOn},
};

// The chosen device becomes the remote address; with auto-connect on the modem connects by
// itself. Result codes go back to the modem's own choice from the read-back.
const std::array kConnectList{
    Entry{.field = Field::Echo},
    Entry{.field = Field::Bond, .always = true},
    Entry{.field = Field::AutoConnect,
          .always = true,
          .confirmed = true,
          .value = kAutoConnectOn,
          .storesValue = true},
    Entry{.field = Field::ResultCodes, .always = true},
    Entry{.field = Field::ResultCodes, .always = true},
};

} // namespace

// These stand below the lists they are built from, since objects in one file are initialised in
// the order they are defined.
const Entries kSave{kSaveList};
const Entries kProgramSlave{kSlaveList};
const Entries kProgramMaster{kMasterList};
const Entries kSearch{kSearchList};
const Entries kConnect{kConnectList};

} // namespace entries
