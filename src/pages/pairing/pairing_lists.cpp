/*
 * Works out, one index at a time, which command a modem needs to get from the settings it reported
 * to those wanted, and afterwards which key settings did not take. Both roles draw on one table in
 * slave order, and the master's list is a remapping of it. An empty result means that nothing is
 * to be sent for that index; it does not mark the end of the list, because skipped settings and
 * indexes past 13 look the same.
 */
#include "pages/pairing/pairing_lists.h"

#include "protocol/at_commands.h"
#include "protocol/messages.h"

#include <algorithm>
#include <cwctype>

namespace {

bool hasControlCharacter(const std::wstring& text) {
    return std::any_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x20 || c == 0x7F; });
}

// Lengths must match, and letter case is ignored: 00a1 equals 00A1, but 00A1 does not equal 00A10.
bool sameAddress(const std::wstring& a, const std::wstring& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
    });
}

std::optional<ProgrammingEntry> plain(std::wstring command) {
    return ProgrammingEntry{std::move(command), false};
}

std::optional<ProgrammingEntry> marked(std::wstring command) {
    return ProgrammingEntry{std::move(command), true};
}

// A control character such as a carriage return could end the command early, so a value holding
// one is not sent at all.
std::optional<ProgrammingEntry> text(bool differs, const std::wstring& value,
                                     std::wstring (*format)(const std::wstring&)) {
    if (!differs || hasControlCharacter(value)) {
        return std::nullopt;
    }
    return plain(format(value));
}

// Entries the two lists share, by their slave-list index.
std::optional<ProgrammingEntry> commonEntry(uint8_t index, const ModemSettings& w,
                                            const ModemSettings& r) {
    switch (index) {
    case 0: return w.atE != r.atE ? plain(at::echo(w.atE)) : std::nullopt;
    // The comparison uses bondAddress, but the command is built from bondAddressPlain, so both
    // forms must be kept in step.
    case 1: return text(w.bondAddress != r.bondAddress, w.bondAddressPlain, at::bondAddress);
    case 2: return w.atG != r.atG ? plain(at::sleepMode(w.atG)) : std::nullopt;
    case 3: return w.atK != r.atK ? plain(at::stopBits(w.atK)) : std::nullopt;
    case 4: return w.atL != r.atL ? plain(at::baudCode(w.atL)) : std::nullopt;
    case 5: return w.atM != r.atM ? plain(at::parity(w.atM)) : std::nullopt;
    case 6: return text(w.name != r.name, w.name, at::name);
    case 7: return text(w.pinCode != r.pinCode, w.pinCode, at::pinCode);
    case 8: return w.atX != r.atX ? plain(at::escapeMode(w.atX)) : std::nullopt;
    case 9: return w.atC != r.atC ? marked(at::flowControl(w.atC)) : std::nullopt;
    case 10: return w.atH != r.atH ? marked(at::discoverable(w.atH)) : std::nullopt;
    case 11: return w.atR != r.atR ? marked(at::role(w.atR)) : std::nullopt;
    case 12: return w.atO != r.atO ? marked(at::autoConnect(w.atO)) : std::nullopt;
    // Sent whatever the modem reported, unlike the other entries.
    case 13: return plain(at::resultCodes(w.atQ));
    default: return std::nullopt;
    }
}

} // namespace

std::optional<ProgrammingEntry> programmingEntry(PairingRole role, uint8_t index,
                                                 const ModemSettings& wanted,
                                                 const ModemSettings& read) {
    if (role == PairingRole::Slave) {
        return commonEntry(index, wanted, read);
    }
    switch (index) {
    case 3:
    case 4:
    case 5: return std::nullopt; // the master keeps the line settings it was opened with
    // Indexes 12 and 13 trade places, so auto-connect is the master's last command. Once it is on,
    // the modem may link by itself, and a linked modem answers no further commands.
    case 12: return commonEntry(13, wanted, read);
    case 13: return commonEntry(12, wanted, read);
    default: return commonEntry(index, wanted, read);
    }
}

// Compares only the bond address, role, name and PIN code; a difference in line settings is not
// reported. An empty result means all four match.
std::vector<const char*> settingsNotTaken(const ModemSettings& wanted,
                                          const ModemSettings& listed) {
    std::vector<const char*> missing;
    if (!sameAddress(wanted.bondAddress, listed.bondAddress)) {
        missing.push_back(msg::kSettingBondAddress);
    }
    if (wanted.atR != listed.atR) {
        missing.push_back(msg::kSettingRole);
    }
    if (wanted.name != listed.name) {
        missing.push_back(msg::kSettingName);
    }
    if (wanted.pinCode != listed.pinCode) {
        missing.push_back(msg::kSettingPinCode);
    }
    return missing;
}
