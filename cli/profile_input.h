#pragma once
// A settings file (".vtl") read as a profile: only the keys it holds are wanted, so a profile
// can hold just the settings to change. Every value is checked before anything is sent.

#include "cli/settings_keys.h"

#include <string>
#include <variant>

struct ProfileError {
    std::string text; // names the file, section, key and value
};

std::variant<Target, ProfileError> readProfile(const std::string& path);
