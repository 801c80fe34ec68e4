#pragma once
// `term PORT`: lines typed (or piped) in go to the modem with a carriage return; what the modem
// sends is printed as it comes, line by line, optionally with times and in hexadecimal, and
// kept in a log file. It ends at the end of input, on an interrupt, or at once when the line
// goes away.

#include "cli/options.h"
#include "station/jobs.h"

#include <iosfwd>

class LineInput;

int runTerminal(const std::string& port, const CliOptions& o, const JobContext& ctx,
                LineInput& typed, std::ostream& out, std::ostream& err);
// The same with lines from a stream.
int runTerminal(const std::string& port, const CliOptions& o, const JobContext& ctx,
                std::istream& in, std::ostream& out, std::ostream& err);
