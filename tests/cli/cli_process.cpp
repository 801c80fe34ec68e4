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
    std::vector<char*> argv;
    for (auto& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    int ends[2];
    if (pipe2(ends, O_CLOEXEC) != 0) {
        return;
    }
    // Typing to a program that has already ended must fail the test, not kill it.
    std::signal(SIGPIPE, SIG_IGN);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_adddup2(&files, ends[0], 0);
    posix_spawn_file_actions_addopen(&files, 1, (folder + "/cli-out.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (folder + "/cli-err.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, argv[0], &files, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&files);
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
