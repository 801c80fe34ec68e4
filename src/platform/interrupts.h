#pragma once
// Ctrl-C and a polite request to end (SIGTERM, SIGHUP, a console's close) raise a flag instead of
// ending the program, so that a run can stop between commands and say what it had sent. Which
// request came is kept for the exit status, and an event is signalled too, so that a wait on
// other input (standard input, say) ends at once instead of at its next look at the flag.

#include "platform/serial_device.h"

#include <atomic>

// Sets flag on each such request from now on; the flag must outlive the program's run.
void raiseOnInterrupt(std::atomic<bool>& flag);
// The number of the last request's signal (2 for Ctrl-C, 15 for SIGTERM, 1 for SIGHUP; a
// console's Ctrl-Break counts as Ctrl-C, its close as a hang-up), 0 while none came.
int interruptSignal();
// Signalled, and left so, once a request came; not valid before raiseOnInterrupt.
const WakeEvent& interruptEvent();
