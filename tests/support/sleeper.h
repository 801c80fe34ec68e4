#pragma once
// Another program, alive for the life of the object: `sleep`, to hold a lock or a device in
// tests. The constructor returns once the process shows its own name in /proc (the spawn returns
// before the kernel has renamed the child).

#include "tests/support/child_process.h"

#include <unistd.h>

#include <fstream>
#include <string>

class Sleeper {
public:
    // `input`: a descriptor the process holds open as its standard input (-1: none).
    explicit Sleeper(int input = -1) : child_({"sleep", "30"}, input) {
        for (int i = 0; i < 400 && child_.started() && name() != "sleep"; ++i) {
            ::usleep(5000);
        }
    }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t pid() const { return child_.pid(); }
    // Ends the process and reaps it, so its number names no process any more.
    void stop() { child_.kill(); }

private:
    std::string name() const {
        std::ifstream in("/proc/" + std::to_string(pid()) + "/comm");
        std::string line;
        std::getline(in, line);
        return line;
    }

    ChildProcess child_;
};
