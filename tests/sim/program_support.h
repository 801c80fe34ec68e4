#pragma once
// Runs vantorell-sim as a child process in a folder of its own, and talks to its ports the way
// a serial program does: termios on the registered device, bounded waits, no sleeping for time
// to pass beyond short polling steps.

#include "tests/support/child_process.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace simtest {

class SimProcess {
public:
    // Starts the program with `args` plus --ports-dir in `folder`; returns once it is ready
    // (or has ended).
    SimProcess(const std::string& folder, std::vector<std::string> args);
    ~SimProcess();

    // Signals the program and waits for it to end; its exit status, or -1 on a time-out.
    int stop(int signal);
    // Waits for the program to end on its own.
    int wait(std::chrono::milliseconds limit) { return child_.wait(limit); }
    bool running() { return child_.running(); }
    int pid() const { return child_.pid(); }
    std::string output() const { return child_.output(); }
    std::string errors() const { return child_.errors(); }
    // CPU time used so far (user + system), in clock ticks.
    long cpuTicks() const;

private:
    ChildProcess child_;
};

// A private temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    const std::string& path() const { return path_; }
    std::string ports() const { return path_ + "/ports"; }

private:
    std::string path_;
};

// Opens `device` raw at `baud` with 8 data bits, one stop bit unless `twoStopBits`; -1 on
// failure.
int openLine(const std::string& device, unsigned baud, bool twoStopBits = false);
// Reads until `expected` has arrived or `limit` passes; returns what arrived.
std::string readUntil(int fd, std::string_view expected, std::chrono::milliseconds limit);
// Waits until `condition` holds or `limit` passes.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit);

bool pathExists(const std::string& path);

} // namespace simtest

#include <thread>

namespace simtest {

template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace simtest
