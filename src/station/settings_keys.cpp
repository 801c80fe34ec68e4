/*
 * Converts settings between text and ModemSettings, and compares and merges them key by key. The
 * functions look up the key's SettingRow and switch on its kind; the row's member pointers say
 * which fields to read or write. setValue() records each accepted key in the Target, and
 * wantedFrom() later lays only those keys over what was read from the modem.
 */
#include "station/settings_keys.h"

#include "protocol/baud.h"
#include "protocol/text.h"

#include <charconv>

namespace {

std::optional<bool> boolean(std::string_view v) {
    if (v == "on" || v == "true" || v == "1" || v == "yes") {
        return true;
    }
    if (v == "off" || v == "false" || v == "0" || v == "no") {
        return false;
    }
    return std::nullopt;
}

std::optional<uint32_t> number(std::string_view v) {
    uint32_t n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // end pointer has to be checked: "9600x" is refused. A sign fails as well, and so does
    // 4294967296, which is out of range.
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) {
        return std::nullopt;
    }
    return n;
}

std::optional<uint32_t> rateOf(const ModemSettings& s) {
    if (auto index = baudIndexOfCode(s.atL)) {
        return kBaudList[*index].rate;
    }
    return std::nullopt;
}

// "master or slave", "none, odd or even".
std::string wordChoice(const SettingRow& row) {
    std::string text;
    const uint8_t last = highestByte(row);
    // The bound is inclusive, so highestByte() has to stay below 255, or the uint8_t counter would
    // wrap and never pass it.
    for (uint8_t i = 0; i <= last; ++i) {
        text += i == 0 ? "" : i == last ? " or " : ", ";
        text += row.words[i];
    }
    return text;
}

std::optional<std::string> setChoice(const SettingRow& row, ModemSettings& s,
                                     std::string_view value) {
    for (uint8_t i = 0; i <= highestByte(row); ++i) {
        if (value == row.words[i]) {
            // The stored byte is the word's position in the row: with none, odd and even, "odd"
            // stores 1. The order of the words is therefore part of their meaning.
            s.*row.byte = i;
            return std::nullopt;
        }
    }
    return wordChoice(row);
}

std::optional<std::string> setBaud(const SettingRow& row, ModemSettings& s,
                                   std::string_view value) {
    const auto rate = number(value);
    const auto index = rate ? baudIndexOfRate(*rate) : std::nullopt;
    if (!index) {
        return "one of " + baudRatesText();
    }
    // The index and the code are set together and have to agree: sameValue() compares only the
    // byte, and textValue() finds the rate from the code.
    s.*row.index = *index;
    s.*row.byte = static_cast<uint8_t>(kBaudList[*index].code);
    return std::nullopt;
}

std::optional<std::string> setRow(const SettingRow& row, ModemSettings& s, std::string_view value) {
    switch (row.kind) {
    case SettingKind::Switch: {
        const auto on = boolean(value);
        if (!on) {
            return std::string("on or off");
        }
        setSwitch(row, s, *on);
        return std::nullopt;
    }
    case SettingKind::Text: {
        const std::wstring text = fromBytes(value);
        if (auto error = checkText(row.key, text)) {
            return error;
        }
        s.*row.text = text;
        return std::nullopt;
    }
    case SettingKind::Bond: {
        const auto plain = plainAddress(fromBytes(value));
        if (!plain) {
            return std::string("12 hexadecimal digits, dashes allowed (0012-34-56789A)");
        }
        // The address is kept twice, as plain digits and with dashes, both made from the same
        // parsed value so that they cannot differ.
        s.*row.sentText = *plain;
        s.*row.text = dashedAddress(*plain);
        return std::nullopt;
    }
    case SettingKind::Choice: return setChoice(row, s, value);
    case SettingKind::Baud: return setBaud(row, s, value);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> setValue(Target& target, Key key, std::string_view value) {
    // A refused value returns before the key is recorded, so it never counts as wanted.
    if (auto error = setRow(rowOf(key), target.values, value)) {
        return error;
    }
    target.set(key);
    return std::nullopt;
}

bool sameValue(Key key, const ModemSettings& a, const ModemSettings& b) {
    const SettingRow& row = rowOf(key);
    switch (row.kind) {
    case SettingKind::Switch: return switchIsOn(row, a) == switchIsOn(row, b);
    case SettingKind::Text: return a.*row.text == b.*row.text;
    // Compared without dashes, so 0012-34-56789A equals 00123456789A. Two texts that are not
    // addresses, such as two empty ones, also compare equal.
    case SettingKind::Bond: return plainAddress(a.*row.text) == plainAddress(b.*row.text);
    case SettingKind::Choice:
    case SettingKind::Baud: return a.*row.byte == b.*row.byte;
    }
    return false;
}

ModemSettings wantedFrom(const ModemSettings& read, const Target& target) {
    ModemSettings wanted = read;
    for (const Key key : target.keys) {
        // A setting that already has the wanted value keeps the form in which it was read, so a
        // mere difference in spelling does not show up as a change.
        if (!sameValue(key, read, target.values)) {
            copySetting(rowOf(key), wanted, target.values);
        }
    }
    return wanted;
}

std::string textValue(Key key, const ModemSettings& s) {
    const SettingRow& row = rowOf(key);
    switch (row.kind) {
    case SettingKind::Switch: return switchIsOn(row, s) ? "on" : "off";
    case SettingKind::Text:
    case SettingKind::Bond: return toUtf8(s.*row.text);
    case SettingKind::Choice: return wordOf(row, s);
    // A code that is not in the baud table has no rate to print.
    case SettingKind::Baud: return rateOf(s) ? std::to_string(*rateOf(s)) : "unknown";
    }
    return "";
}
