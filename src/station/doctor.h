#pragma once
// The doctor: why a modem cannot be reached, checked step by step from the port's name to the
// modem's answer, ending with the most likely cause, its fix and the command line that opens
// the modem as found. Each finding is reported as it is made; the shell lays it out.

#include "station/jobs.h"

#include <functional>
#include <string>
#include <variant>
#include <vector>

// A further fact of a finding, under the name machine-readable output gives it.
struct DoctorFact {
    std::string name;
    std::variant<std::string, long long, bool, LineSettings> value;
};

struct DoctorLine {
    std::string check;  // "port", "access", "users", "grabbers", "lock", "reply", "modem", ...
    std::string status; // "ok", "warn", "fail", "info"
    std::string text;
    std::string fix; // what to do about it; empty when nothing
    std::vector<DoctorFact> facts;
};

using DoctorEmit = std::function<void(const DoctorLine&)>;

// Checks one port; returns the exit code its verdict stands for. Several ports may be checked
// at once, each on its own thread; `emit` is then called from each.
int doctorPort(const std::string& port, const JobContext& ctx, const DoctorEmit& emit);
