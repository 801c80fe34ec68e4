#pragma once
// What a job learned beyond the settings (lines sent and their answers, devices found, where a
// modem was found, its link) as the text and the JSON output show it.

#include "station/jobs.h"

#include <string>
#include <vector>

// Lines for people, in the order they happened.
std::vector<std::string> foundLines(const PortResult& r);
// JSON members without braces ("\"sent\":[...]"), or empty.
std::string foundJson(const PortResult& r);
