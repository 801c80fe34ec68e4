#pragma once
// vantorell-cli itself as a child process, for what only a real process shows: signals, a
// standard input that stays open, the exit status. Its output and errors go to files.

#include <chrono>
#include <string>
#include <vector>

class CliProcess {
public:
    // Starts the program with `args`; its output files go in `folder`.
    CliProcess(const std::string& folder, const std::vector<std::string>& args);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Writes to the program's standard input, which stays open until the program ends.
    void type(const std::string& text);
    void signal(int number);
    // The exit status once the program has ended, 1000 + the signal that killed it, or -1 when
    // it still runs after `limit`.
    int wait(std::chrono::milliseconds limit);
    std::string output() const;
    std::string errors() const;

private:
    bool running();

    int pid_ = -1;
    int status_ = -1;
    int input_ = -1;
    std::string folder_;
};
