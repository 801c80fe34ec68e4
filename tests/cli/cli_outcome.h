#pragma once
// The program run in-process through its own entry point, judged by exit code and output.

#include "cli/run.h"

#include <sstream>
#include <string>
#include <vector>

namespace clitest {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

inline Outcome cli(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = runCli(args, out, err);
    return {code, out.str(), err.str()};
}

inline bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

} // namespace clitest
