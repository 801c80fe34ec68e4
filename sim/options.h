#pragma once
// Command-line options of vantorell-sim.

#include "sim/sim_modem.h"

#include <optional>
#include <string>
#include <vector>

namespace sim {

struct Options {
    int modems = 1;
    std::vector<int> ports; // COM numbers asked for, in modem order
    ModemState state;       // starting memory of every modem (factory values + options)
    ModemConfig timing;     // latency, search and connect times
    int strangers = 2;
    uint32_t seed = 1;
    std::vector<Faults> faults; // one per modem
    std::string portsDir;       // empty: the default ports folder
    bool verbose = false;
    bool help = false;
    bool version = false;
};

struct ParsedOptions {
    std::optional<Options> options;
    std::string error; // set when options is empty
};

ParsedOptions parseOptions(const std::vector<std::string>& args);
std::string usageText();
std::string versionText();

// "115200 8N1", "9600 8E2" and the like.
std::string describeLine(const LineSettings& line);

} // namespace sim
