#pragma once
// The whole program but main(): parses the command line, runs the command on every port it
// names (side by side), prints the results and gives the exit code.

#include <iosfwd>
#include <string>
#include <vector>

int runCli(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
