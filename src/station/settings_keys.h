#pragma once
// The settings as a script sees them: one key per setting ("name", "baud", "echo" ...), typed
// values, and the set of keys a command wants changed.

#include "engine/settings_schema.h"

#include <optional>
#include <string>
#include <string_view>

// Key, Target, allKeys(), keyName(), keyOf(), isLineKey(), checkText(), plainAddress(), kMaxName
// and kMaxPin come with the settings schema.

// Parses "VALUE" for `key` into target; an error text naming what is accepted, or nothing.
std::optional<std::string> setValue(Target& target, Key key, std::string_view value);

// What the modem should hold: `read` with the target's keys applied. Values that mean the same
// to the modem (a bond with or without dashes, any non-zero sleep) are kept as read.
ModemSettings wantedFrom(const ModemSettings& read, const Target& target);
bool sameValue(Key key, const ModemSettings& a, const ModemSettings& b);

// One key's value as text for people ("VANTORELL", "115200", "on").
std::string textValue(Key key, const ModemSettings& s);
