#pragma once
// The vantorell-sim program's body: modems on pseudo-terminals, registered as COM names, run
// by one poll loop whose time-out is the next moment a modem has something to do, so an idle
// simulator does not wake at all.

#include "sim/options.h"

namespace sim {

// Runs until SIGINT, SIGTERM or SIGHUP; returns the exit status.
int runSimulator(const Options& options);

} // namespace sim
