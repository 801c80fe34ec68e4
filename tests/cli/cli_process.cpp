#include "tests/cli/cli_process.h"

#include "tests/sim/program_support.h"

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

CliProcess::CliProcess(const std::string& folder, const std::vector<std::string>& args)
    : folder_(folder) {
    std::vector<std::string> all{VANTORELL_CLI_PATH};
    all.insert(all.end(), args.begin(), args.end());
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    // Typing to a program that has already ended must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    pid_ = simtest::spawnProgram(std::move(all), ends[0], folder + "/cli-out.txt",
                                 folder + "/cli-err.txt");
    close(ends[0]);
    input_ = ends[1];
}

CliProcess::~CliProcess() {
    if (running()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) {
        close(input_);
    }
}

void CliProcess::type(const std::string& text) {
    [[maybe_unused]] const ssize_t n = write(input_, text.data(), text.size());
}

void CliProcess::signal(int number) {
    if (running()) {
        kill(pid_, number);
    }
}

bool CliProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == 0) {
        return true;
    }
    if (r == pid_) {
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    }
    pid_ = -pid_;
    return false;
}

int CliProcess::wait(std::chrono::milliseconds limit) {
    return simtest::eventually([&] { return !running(); }, limit) ? status_ : -1;
}

std::string CliProcess::output() const {
    return readFile(folder_ + "/cli-out.txt");
}

std::string CliProcess::errors() const {
    return readFile(folder_ + "/cli-err.txt");
}
