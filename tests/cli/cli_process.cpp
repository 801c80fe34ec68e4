/*
 * Runs a program whose standard input is a pipe held open here, so that a test can type to it and
 * signal it midway. The constructor builds the command, makes the pipe and starts the child. After
 * that type() feeds the pipe, and wait() turns either kind of ending into one number.
 */
#include "tests/cli/cli_process.h"

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

CliProcess::CliProcess(const std::string& folder, const std::vector<std::string>& args,
                       const std::vector<std::string>& program) {
    std::vector<std::string> all = program;
    if (all.empty()) {
        all.emplace_back(VANTORELL_CLI_PATH);
    }
    all.insert(all.end(), args.begin(), args.end());
    int ends[2] = {-1, -1};
    if (pipe2(ends, O_CLOEXEC) == 0) {
        input_ = ends[1];
    }
    // Typing to a program that has already ended must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    child_.emplace(std::move(all), ends[0], folder + "/cli-out.txt", folder + "/cli-err.txt");
    // With this copy of the read end left open, a write after the program ended would still
    // succeed.
    if (ends[0] >= 0) {
        close(ends[0]);
    }
}

CliProcess::~CliProcess() {
    child_.reset();
    if (input_ >= 0) {
        close(input_);
    }
}

void CliProcess::type(const std::string& text) {
    [[maybe_unused]] const ssize_t n = write(input_, text.data(), text.size());
}

int CliProcess::wait(std::chrono::milliseconds limit) {
    const int status = child_->wait(limit);
    return child_->endingSignal() != 0 ? 1000 + child_->endingSignal() : status;
}
