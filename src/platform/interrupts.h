#pragma once
// Ctrl-C and a polite request to end (SIGTERM, a console's close) raise a flag instead of ending
// the program, so that a run can stop between commands and say what it had sent.

#include <atomic>

// Sets flag on each such request from now on; the flag must outlive the program's run.
void raiseOnInterrupt(std::atomic<bool>& flag);
