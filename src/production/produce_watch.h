#pragma once
// The operator's loop: every port waits for a modem, programs it, and waits for it to go.

#include "production/produce_unit.h"

#include <string>
#include <vector>

// Runs until Ctrl-C, or until the journal has no units left and no port is busy; the exit
// code of the worst unit. What each port does goes to the context's events.
int watchPorts(const std::vector<std::string>& ports, const ProduceContext& pc);
