#include "engine/entries.h"

#include "engine/codes.h"
#include "protocol/at_commands.h"
#include "protocol/messages.h"

#include <algorithm>
#include <array>

namespace {

bool hasControlCharacter(const std::wstring& text) {
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

using Format = std::wstring (*)(uint8_t);
using TextFormat = std::wstring (*)(const std::wstring&);

struct ByteField {
    uint8_t ModemSettings::*member;
    Format format;
};

std::optional<ByteField> byteField(Field field) {
    switch (field) {
    case Field::Echo: return ByteField{&ModemSettings::atE, at::echo};
    case Field::Sleep: return ByteField{&ModemSettings::atG, at::sleepMode};
    case Field::Escape: return ByteField{&ModemSettings::atX, at::escapeMode};
    case Field::Flow: return ByteField{&ModemSettings::atC, at::flowControl};
    case Field::Discoverable: return ByteField{&ModemSettings::atH, at::discoverable};
    case Field::Role: return ByteField{&ModemSettings::atR, at::role};
    case Field::AutoConnect: return ByteField{&ModemSettings::atO, at::autoConnect};
    case Field::ResultCodes: return ByteField{&ModemSettings::atQ, at::resultCodes};
    case Field::Baud: return ByteField{&ModemSettings::atL, at::baudCode};
    case Field::StopBits: return ByteField{&ModemSettings::atK, at::stopBits};
    case Field::Parity: return ByteField{&ModemSettings::atM, at::parity};
    default: return std::nullopt;
    }
}

std::optional<std::wstring> textCommand(bool differs, const std::wstring& value, TextFormat format,
                                        bool always, bool refuseControlText) {
    if (!(differs || always) || (refuseControlText && hasControlCharacter(value))) {
        return std::nullopt;
    }
    return format(value);
}

} // namespace

std::optional<std::wstring> entryCommand(const Entry& entry, ModemSettings& wanted,
                                         const ModemSettings& read, bool refuseControlText) {
    const ModemSettings& w = wanted;
    switch (entry.field) {
    case Field::Nothing: return std::nullopt;
    case Field::Bond:
        return textCommand(w.bondAddress != read.bondAddress, w.bondAddressPlain, at::bondAddress,
                           entry.always, refuseControlText);
    case Field::Name:
        return textCommand(w.name != read.name, w.name, at::name, entry.always, refuseControlText);
    case Field::PinCode:
        return textCommand(w.pinCode != read.pinCode, w.pinCode, at::pinCode, entry.always,
                           refuseControlText);
    default: break;
    }
    const auto field = byteField(entry.field);
    if (!field) {
        return std::nullopt;
    }
    if (entry.value && entry.storesValue) {
        wanted.*field->member = *entry.value;
    }
    if (!entry.always && w.*field->member == read.*field->member) {
        return std::nullopt;
    }
    return field->format(entry.value.value_or(w.*field->member));
}

namespace entries {
namespace {

constexpr uint8_t kResultCodesOn = byteOf(ResultCodes::Sent);
constexpr uint8_t kAutoConnectOn = byteOf(AutoConnect::On);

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

const Entries kSave{kSaveList};
const Entries kProgramSlave{kSlaveList};
const Entries kProgramMaster{kMasterList};
const Entries kSearch{kSearchList};
const Entries kConnect{kConnectList};

} // namespace entries
