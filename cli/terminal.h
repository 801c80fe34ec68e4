#pragma once
// `term PORT`: lines typed (or piped) in go to the modem with a carriage return; what the modem
// sends is printed as it comes, line by line, optionally with times and in hexadecimal, and
// kept in a log file.

#include "cli/jobs.h"

#include <iosfwd>

int runTerminal(const std::string& port, const JobContext& ctx, std::istream& in, std::ostream& out,
                std::ostream& err);
