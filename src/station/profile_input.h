#pragma once
// A settings file (".vtl") read as a profile: only the keys it holds are wanted, so a profile
// can hold just the settings to change. The whole file is checked before anything is sent:
// every line must mean something to the reader, so a misspelt key is an error, not a no-op.

#include "station/settings_keys.h"

#include <string>
#include <variant>

struct ProfileError {
    std::string text; // names the file, line, section, key and value
};

std::variant<Target, ProfileError> readProfile(const std::string& path);
