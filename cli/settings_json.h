#pragma once
// Settings as the JSON output gives them.

#include "station/settings_keys.h"

#include <string>

// One key's value as JSON ("VANTORELL", 115200, true).
std::string jsonValue(Key key, const ModemSettings& s);
// A modem's own address as JSON: the 12 hexadecimal digits `connect` and bond= take, the same
// form as "bond" (an address that is not one comes as it is).
std::string addressJson(const std::wstring& address);
