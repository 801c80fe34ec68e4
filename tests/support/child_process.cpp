/*
 * Spawns a program with its standard streams redirected and follows it by process id until it is
 * reaped. signal(), wait() and kill() go through running(), which polls with WNOHANG and hands a
 * finished child's status to ended(). Once reaped_ is set the number is no longer waited for or
 * signalled, since the system may give it to another process.
 */
#include "tests/support/child_process.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

std::string readFile(const std::string& path) {
    if (path.empty()) {
        return {};
    }
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

ChildProcess::ChildProcess(std::vector<std::string> args, int input, std::string output,
                           std::string errors, Files files)
    : output_(std::move(output)), errors_(std::move(errors)) {
    // The pointers lead into args, which must outlive the spawn. Empty args leave just the closing
    // null, so argv[0] is null and nothing is spawned.
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const auto into = [](const std::string& path) {
        return path.empty() ? "/dev/null" : path.c_str();
    };
    const int flags = O_WRONLY | O_CREAT | (files == Files::append ? O_APPEND : O_TRUNC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input < 0) {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    }
    // Each stream opens its path separately, with its own offset: one path for both needs
    // Files::append, or they overwrite each other.
    posix_spawn_file_actions_addopen(&actions, 1, into(output_), flags, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, into(errors_), flags, 0600);
    if (argv[0] == nullptr ||
        posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() {
    kill();
}

void ChildProcess::ended(int waitStatus) {
    reaped_ = true;
    if (WIFSIGNALED(waitStatus)) {
        signal_ = WTERMSIG(waitStatus);
        // SIGKILL is 9, so a killed child reports 137.
        status_ = 128 + signal_;
    } else {
        status_ = WEXITSTATUS(waitStatus);
    }
}

bool ChildProcess::running() {
    if (pid_ <= 0 || reaped_) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        return true;
    }
    if (r == pid_) {
        ended(status);
    } else {
        reaped_ = true; // not ours to wait for any more: its status is lost
    }
    return false;
}

void ChildProcess::signal(int number) {
    if (running()) {
        ::kill(pid_, number);
    }
}

int ChildProcess::wait(std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (running()) {
        // The state is polled before the clock, so a child that has already ended gives its status
        // even with a zero limit.
        if (std::chrono::steady_clock::now() > end) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status_;
}

void ChildProcess::kill() {
    if (running()) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        // SIGKILL cannot be caught, so this wait needs no limit.
        if (waitpid(pid_, &status, 0) == pid_) {
            ended(status);
        }
        reaped_ = true;
    }
}

std::string ChildProcess::output() const {
    return readFile(output_);
}

std::string ChildProcess::errors() const {
    return readFile(errors_);
}
