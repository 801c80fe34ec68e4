#pragma once
// What the system calls this machine and this process.

#include <string>

// The machine's network name, empty when the system has none to give.
std::string machineName();

// This process's number, as other processes' lists show it.
int processId();
