#pragma once
// vantorell-cli itself as a child process, for what only a real process shows: signals, a
// standard input that stays open, the exit status. Its output and errors go to files.

#include "tests/support/child_process.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class CliProcess {
public:
    // Starts the program with `args`; its output files go in `folder`. `program` is the command
    // that stands for the program (the Windows build under wine, say); empty: this build's own.
    CliProcess(const std::string& folder, const std::vector<std::string>& args,
               const std::vector<std::string>& program = {});
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Writes to the program's standard input, which stays open until the program ends.
    void type(const std::string& text);
    void signal(int number) { child_->signal(number); }
    // The exit status once the program has ended, 1000 + the signal that killed it (told apart
    // from the 128 + n the program exits with after handling signal n), or -1 when it still
    // runs after `limit`.
    int wait(std::chrono::milliseconds limit);
    std::string output() const { return child_->output(); }
    std::string errors() const { return child_->errors(); }

private:
    int input_ = -1;
    std::optional<ChildProcess> child_;
};
