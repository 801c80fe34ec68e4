#pragma once
// `vantorell-cli doctor`: why a modem cannot be reached, checked step by step from the port's
// name to the modem's answer, each check printed as it is made, ending with the most likely
// cause, its fix and the command line that opens the modem as found.

#include "cli/options.h"
#include "station/jobs.h"

#include <iosfwd>

int doctorCommand(const CliOptions& o, const JobContext& ctx, std::ostream& out, std::ostream& err);
