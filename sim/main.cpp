// vantorell-sim: simulated Vantorell modems on pseudo-terminals (see --help).

#include "sim/options.h"
#include "sim/simulator.h"

#include <iostream>
#include <string>
#include <vector>

// Exit code 2 marks a refused command line. Parsing runs to the end first, so a bad option fails
// even beside --help, and --help wins over --version when both are given.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const sim::ParsedOptions parsed = sim::parseOptions(args);
    if (!parsed.options) {
        std::cerr << "vantorell-sim: " << parsed.error << '\n';
        return 2;
    }
    if (parsed.options->help) {
        std::cout << sim::usageText();
        return 0;
    }
    if (parsed.options->version) {
        std::cout << sim::versionText();
        return 0;
    }
    return sim::runSimulator(*parsed.options);
}
