#pragma once
// `produce`: production programming of many modems from a journal of units, its loading and its
// report. Not in builds without the journal's libraries, where it says so.

#include "cli/options.h"
#include "station/jobs.h"

#include <iosfwd>

int produceCommand(const CliOptions& o, const JobContext& ctx, std::ostream& out,
                   std::ostream& err);
