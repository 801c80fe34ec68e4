/*
 * Prefixes a message and makes it printable before writing it.
 */
#include "cli/printable.h"

#include <ostream>

void printError(std::ostream& err, std::string_view text) {
    err << "vantorell-cli: " << printable(text) << "\n";
}
