#pragma once
// `vantorell-cli doctor`: each port's findings printed as they are made, as aligned text or one
// JSON object per line; `--udev-rule` prints the rule for one adapter.

#include "cli/options.h"
#include "station/jobs.h"

#include <iosfwd>

int doctorCommand(const CliOptions& o, const JobContext& ctx, std::ostream& out, std::ostream& err);
