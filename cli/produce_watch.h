#pragma once
// The operator's loop: every port waits for a modem, programs it, and waits for it to go.

#include "cli/produce_unit.h"

#include <iosfwd>
#include <string>
#include <vector>

// Runs until Ctrl-C, or until the journal has no units left and no port is busy; the exit
// code of the worst unit.
int watchPorts(const std::vector<std::string>& ports, const ProduceContext& pc, std::ostream& out);

// Prints a unit's line (or its JSON object), whole, among other ports' lines.
void printUnit(const UnitOutcome& u, bool json, std::ostream& out);
