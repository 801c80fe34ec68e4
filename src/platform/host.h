#pragma once
// What the system calls this machine.

#include <string>

// The machine's network name, empty when the system has none to give.
std::string machineName();
