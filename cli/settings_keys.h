#pragma once
// The settings as a script sees them: one key per setting ("name", "baud", "echo" ...), typed
// values, and the set of keys a command wants changed.

#include "protocol/modem_settings.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

enum class Key {
    Name,
    Pin,
    Bond,
    Role,
    Baud,
    Parity,
    StopBits,
    Echo,
    ResultCodes,
    Discoverable,
    AutoConnect,
    Escape,
    Sleep,
    FlowControl,
};

// Every key, in the order the listing and the JSON show them.
const std::vector<Key>& allKeys();
const char* keyName(Key key);
std::optional<Key> keyOf(std::string_view name);
// Line settings: sent last, and the line must follow them.
bool isLineKey(Key key);

inline constexpr size_t kMaxName = 31;
inline constexpr size_t kMaxPin = 8;

// What a command wants: the values of `keys`, held in `values`.
struct Target {
    ModemSettings values;
    std::vector<Key> keys;
    void set(Key key);
    bool has(Key key) const;
};

// Parses "VALUE" for `key` into target; an error text naming what is accepted, or nothing.
std::optional<std::string> setValue(Target& target, Key key, std::string_view value);
// Checks a name or PIN code the modem is to take.
std::optional<std::string> checkText(Key key, const std::wstring& text);

// What the modem should hold: `read` with the target's keys applied. Values that mean the same
// to the modem (a bond with or without dashes, any non-zero sleep) are kept as read.
ModemSettings wantedFrom(const ModemSettings& read, const Target& target);
bool sameValue(Key key, const ModemSettings& a, const ModemSettings& b);

// One key's value as JSON ("VANTORELL", 115200, true) and as text for people.
std::string jsonValue(Key key, const ModemSettings& s);
std::string textValue(Key key, const ModemSettings& s);
// The 12 hexadecimal digits of a bond address with or without dashes, upper case, or nothing.
std::optional<std::wstring> plainAddress(const std::wstring& address);
// "115200 8N1" for the modem's line settings.
std::string lineText(const ModemSettings& s);
