#pragma once
// Another program, alive for the life of the object: `sleep`, to hold a lock or a device in
// tests. The constructor returns once the process shows its own name in /proc (the spawn returns
// before the kernel has renamed the child).

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>

extern char** environ;

class Sleeper {
public:
    Sleeper() {
        char program[] = "sleep";
        char seconds[] = "30";
        char* argv[] = {program, seconds, nullptr};
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, argv, environ) != 0) {
            pid_ = -1;
            return;
        }
        for (int i = 0; i < 400 && name() != "sleep"; ++i) {
            ::usleep(5000);
        }
    }
    ~Sleeper() { stop(); }
    Sleeper(const Sleeper&) = delete;
    Sleeper& operator=(const Sleeper&) = delete;

    pid_t pid() const { return pid_; }
    // Ends the process and reaps it, so its number names no process any more.
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }

private:
    std::string name() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/comm");
        std::string line;
        std::getline(in, line);
        return line;
    }

    pid_t pid_ = -1;
};
