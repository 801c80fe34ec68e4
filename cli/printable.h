#pragma once
// Messages of the command line, with names a user gave shown printable.

#include "protocol/printable.h"

#include <iosfwd>
#include <string_view>

// "vantorell-cli: TEXT" and a line end on err, printable.
void printError(std::ostream& err, std::string_view text);
