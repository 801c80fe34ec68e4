#pragma once
// The commands of vantorell-cli: how many arguments each takes, and its own help.

#include <cstddef>
#include <limits>
#include <span>
#include <string>
#include <string_view>

inline constexpr size_t kAnyNumber = std::numeric_limits<size_t>::max();

struct CommandInfo {
    const char* name;
    size_t leastArgs;
    size_t mostArgs; // kAnyNumber: as many as given
    const char* arguments;
    const char* summary;
    const char* details; // its arguments and own options, one per line; {keys}: the setting keys
    const char* example;
    bool usesPort = true; // takes the line options
};

std::span<const CommandInfo> commands();
const CommandInfo* commandOf(std::string_view name);
// What `vantorell-cli COMMAND --help` prints.
std::string commandHelp(const CommandInfo& command);
