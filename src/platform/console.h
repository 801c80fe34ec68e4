#pragma once
// The program's arguments and console as UTF-8, which is what the rest of the program speaks.

#include <string>
#include <vector>

// The arguments after the program's name. On Windows they are taken from the wide command line,
// so that a path in any language survives (argv holds them in the ANSI code page).
std::vector<std::string> utf8Arguments(int argc, char** argv);

// On Windows the console shows what the program prints as UTF-8 until the program ends (the
// console's own code page comes back then); elsewhere nothing to do.
void useUtf8Console();
