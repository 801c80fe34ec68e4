/*
 * Maps between setting keys, the text a script gives for them and the fields of ModemSettings.
 * setValue() parses a value into a Target and records its key; wantedFrom() then lays the recorded
 * keys over the settings read from a modem, with sameValue() deciding what counts as unchanged.
 * On/off settings are looked up through switchOf() ahead of the switch over the other keys, so a
 * new one needs an entry there as well as in kKeys.
 */
#include "cli/settings_keys.h"

#include "cli/json.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cwctype>

namespace {

struct KeyInfo {
    Key key;
    const char* name;
};

// The order here is the order allKeys() returns. keyName() and keyOf() both search this table, so
// a key left out would be called "?" and could not be named by a script. The array size has to
// match the entries: a spare slot would hold a null name, which keyOf() would compare with.
constexpr std::array<KeyInfo, 14> kKeys{{
    {Key::Name, "name"},
    {Key::Pin, "pin"},
    {Key::Bond, "bond"},
    {Key::Role, "role"},
    {Key::Baud, "baud"},
    {Key::Parity, "parity"},
    {Key::StopBits, "stop_bits"},
    {Key::Echo, "echo"},
    {Key::ResultCodes, "result_codes"},
    {Key::Discoverable, "discoverable"},
    {Key::AutoConnect, "auto_connect"},
    {Key::Escape, "escape"},
    {Key::Sleep, "sleep"},
    {Key::FlowControl, "flow_control"},
}};

// A switch: which byte means "on" (some settings are on at 0), and whether only that byte does
// (flow control and sleep are on at any non-zero byte).
struct Switch {
    uint8_t ModemSettings::*field;
    uint8_t on;
    uint8_t off;
};

// Ties a switch key to its field and its two bytes. Other keys give nothing, which is how the
// callers tell the two sorts apart. ResultCodes and AutoConnect are inverted: "on" is stored as 0.
std::optional<Switch> switchOf(Key key) {
    switch (key) {
    case Key::Echo: return Switch{&ModemSettings::atE, 1, 0};
    case Key::ResultCodes: return Switch{&ModemSettings::atQ, 0, 1};
    case Key::Discoverable: return Switch{&ModemSettings::atH, 1, 0};
    case Key::AutoConnect: return Switch{&ModemSettings::atO, 0, 1};
    case Key::Escape: return Switch{&ModemSettings::atX, 1, 0};
    case Key::Sleep: return Switch{&ModemSettings::atG, 1, 0};
    case Key::FlowControl: return Switch{&ModemSettings::atC, 1, 0};
    default: return std::nullopt;
    }
}

// Where off is 0, any other byte counts as on, so a sleep byte of 3 is on. Where on is 0, no other
// byte does, so an atQ of 2 reads as off.
bool switchIsOn(const Switch& s, const ModemSettings& m) {
    if (s.off == 0) {
        return m.*s.field != 0;
    }
    return m.*s.field == s.on;
}

std::optional<bool> boolean(std::string_view v) {
    if (v == "on" || v == "true" || v == "1" || v == "yes") {
        return true;
    }
    if (v == "off" || v == "false" || v == "0" || v == "no") {
        return false;
    }
    return std::nullopt;
}

// Takes the whole text or nothing. from_chars stops at the first character that is not a digit, so
// the end pointer shows whether anything is left: "9600x" is refused, and a value past 32 bits is
// refused by its error code.
std::optional<uint32_t> number(std::string_view v) {
    uint32_t n = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || r.ec != std::errc() || r.ptr != v.data() + v.size()) {
        return std::nullopt;
    }
    return n;
}

// The rate comes from the code in atL, not from baudIndex. A code that baudIndexOfCode() does not
// know gives nothing, which textValue() shows as "unknown".
std::optional<uint32_t> rateOf(const ModemSettings& s) {
    if (auto index = baudIndexOfCode(s.atL)) {
        return kBaudList[*index].rate;
    }
    return std::nullopt;
}

// Needs the 12 digits plainAddress() returns: 00123456789A becomes 0012-34-56789A.
std::wstring dashed(const std::wstring& plain) {
    return plain.substr(0, 4) + L"-" + plain.substr(4, 2) + L"-" + plain.substr(6);
}

} // namespace

const std::vector<Key>& allKeys() {
    static const std::vector<Key> keys = [] {
        std::vector<Key> all;
        for (const auto& k : kKeys) {
            all.push_back(k.key);
        }
        return all;
    }();
    return keys;
}

const char* keyName(Key key) {
    for (const auto& k : kKeys) {
        if (k.key == key) {
            return k.name;
        }
    }
    return "?";
}

std::optional<Key> keyOf(std::string_view name) {
    for (const auto& k : kKeys) {
        if (name == k.name) {
            return k.key;
        }
    }
    return std::nullopt;
}

bool isLineKey(Key key) {
    return key == Key::Baud || key == Key::Parity || key == Key::StopBits;
}

// Records a key once however often it is given; the value lies in `values`, so the last one given
// wins.
void Target::set(Key key) {
    if (!has(key)) {
        keys.push_back(key);
    }
}

bool Target::has(Key key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}

// Drops dashes wherever they stand before counting, so 0012-34-56789a gives 00123456789A. The
// count of 12 also turns away empty text, for which all_of alone would be true.
std::optional<std::wstring> plainAddress(const std::wstring& address) {
    std::wstring plain;
    for (const wchar_t c : address) {
        if (c != L'-') {
            plain += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        }
    }
    const bool hex = std::all_of(plain.begin(), plain.end(),
                                 [](wchar_t c) { return std::iswxdigit(static_cast<wint_t>(c)); });
    if (plain.size() != 12 || !hex) {
        return std::nullopt;
    }
    return plain;
}

std::optional<std::string> checkText(Key key, const std::wstring& text) {
    const size_t limit = key == Key::Name ? kMaxName : kMaxPin;
    const char* what = key == Key::Name ? "a name" : "a PIN code";
    if (text.empty() || text.size() > limit) {
        return std::string(what) + " of 1 to " + std::to_string(limit) + " characters";
    }
    for (const wchar_t c : text) {
        if (c < 0x20 || c == 0x7F || c == L',') {
            return std::string(what) + " without commas, line breaks or control characters";
        }
    }
    return std::nullopt;
}

// The text returned on a refusal is worded to follow "not ", as unitOf() uses it. Refusals return
// before the field is written and before target.set(), so a bad value leaves the target as it was.
std::optional<std::string> setValue(Target& target, Key key, std::string_view value) {
    ModemSettings& s = target.values;
    if (auto sw = switchOf(key)) {
        const auto on = boolean(value);
        if (!on) {
            return std::string("on or off");
        }
        s.*sw->field = *on ? sw->on : sw->off;
    } else {
        switch (key) {
        case Key::Name:
        case Key::Pin: {
            const std::wstring text = fromBytes(value);
            if (auto error = checkText(key, text)) {
                return error;
            }
            (key == Key::Name ? s.name : s.pinCode) = text;
            break;
        }
        case Key::Bond: {
            const auto plain = plainAddress(fromBytes(value));
            if (!plain) {
                return std::string("12 hexadecimal digits, dashes allowed (0012-34-56789A)");
            }
            s.bondAddressPlain = *plain;
            // Both forms of the address are kept in step here, and wantedFrom() copies the two
            // together.
            s.bondAddress = dashed(*plain);
            break;
        }
        case Key::Role:
            if (value != "master" && value != "slave") {
                return std::string("master or slave");
            }
            s.atR = value == "slave" ? 1 : 0;
            break;
        case Key::Baud: {
            const auto rate = number(value);
            const auto index = rate ? baudIndexOfRate(*rate) : std::nullopt;
            if (!index) {
                return std::string("one of 1200 2400 4800 9600 19200 38400 57600 115200 230400 "
                                   "460800 921600");
            }
            // baudIndex and atL name the same rate and have to change together: sameValue() and
            // textValue() look at atL alone.
            s.baudIndex = *index;
            s.atL = static_cast<uint8_t>(kBaudList[*index].code);
            break;
        }
        case Key::Parity:
            if (value == "none" || value == "odd" || value == "even") {
                s.atM = value == "none" ? 0 : value == "odd" ? 1 : 2;
                break;
            }
            return std::string("none, odd or even");
        case Key::StopBits:
            if (value != "1" && value != "2") {
                return std::string("1 or 2");
            }
            s.atK = value == "2" ? 1 : 0;
            break;
        default: break;
        }
    }
    target.set(key);
    return std::nullopt;
}

bool sameValue(Key key, const ModemSettings& a, const ModemSettings& b) {
    if (auto sw = switchOf(key)) {
        return switchIsOn(*sw, a) == switchIsOn(*sw, b);
    }
    switch (key) {
    case Key::Name: return a.name == b.name;
    case Key::Pin: return a.pinCode == b.pinCode;
    case Key::Bond: return plainAddress(a.bondAddress) == plainAddress(b.bondAddress);
    case Key::Role: return a.atR == b.atR;
    case Key::Baud: return a.atL == b.atL;
    case Key::Parity: return a.atM == b.atM;
    case Key::StopBits: return a.atK == b.atK;
    default: return false;
    }
}

// Starts from a copy of what was read, so settings outside target.keys keep their values. Copying
// target.values whole would overwrite them with values nobody asked for.
ModemSettings wantedFrom(const ModemSettings& read, const Target& target) {
    ModemSettings wanted = read;
    const ModemSettings& t = target.values;
    for (const Key key : target.keys) {
        // With a sleep byte of 3 read and "on" wanted, stored as 1, both mean on: the 3 stays and
        // the setting does not look changed.
        if (sameValue(key, read, t)) {
            continue;
        }
        if (auto sw = switchOf(key)) {
            wanted.*sw->field = t.*sw->field;
            continue;
        }
        switch (key) {
        case Key::Name: wanted.name = t.name; break;
        case Key::Pin: wanted.pinCode = t.pinCode; break;
        case Key::Bond:
            wanted.bondAddress = t.bondAddress;
            wanted.bondAddressPlain = t.bondAddressPlain;
            break;
        case Key::Role: wanted.atR = t.atR; break;
        case Key::Baud:
            wanted.atL = t.atL;
            wanted.baudIndex = t.baudIndex;
            break;
        case Key::Parity: wanted.atM = t.atM; break;
        case Key::StopBits: wanted.atK = t.atK; break;
        default: break;
        }
    }
    return wanted;
}

std::string jsonValue(Key key, const ModemSettings& s) {
    if (auto sw = switchOf(key)) {
        return switchIsOn(*sw, s) ? "true" : "false";
    }
    switch (key) {
    case Key::Name: return jsonString(toUtf8(s.name));
    case Key::Pin: return jsonString(toUtf8(s.pinCode));
    case Key::Bond: return jsonString(toUtf8(plainAddress(s.bondAddress).value_or(s.bondAddress)));
    case Key::Role: return s.atR == 1 ? "\"slave\"" : "\"master\"";
    case Key::Baud: return rateOf(s) ? std::to_string(*rateOf(s)) : "null";
    case Key::Parity: return s.atM == 1 ? "\"odd\"" : s.atM == 2 ? "\"even\"" : "\"none\"";
    case Key::StopBits: return s.atK == 1 ? "2" : "1";
    default: return "null";
    }
}

std::string textValue(Key key, const ModemSettings& s) {
    if (auto sw = switchOf(key)) {
        return switchIsOn(*sw, s) ? "on" : "off";
    }
    switch (key) {
    case Key::Name: return toUtf8(s.name);
    case Key::Pin: return toUtf8(s.pinCode);
    case Key::Bond: return toUtf8(s.bondAddress);
    case Key::Role: return s.atR == 1 ? "slave" : "master";
    case Key::Baud: return rateOf(s) ? std::to_string(*rateOf(s)) : "unknown";
    case Key::Parity: return s.atM == 1 ? "odd" : s.atM == 2 ? "even" : "none";
    case Key::StopBits: return s.atK == 1 ? "2" : "1";
    default: return "";
    }
}

// A rate of 9600 with atM 2 and atK 1 gives "9600 8E2". The 8 is fixed text, and a rate code that
// is not known gives "unknown" in place of the number.
std::string lineText(const ModemSettings& s) {
    const char parity = s.atM == 1 ? 'O' : s.atM == 2 ? 'E' : 'N';
    return textValue(Key::Baud, s) + " 8" + parity + (s.atK == 1 ? "2" : "1");
}
