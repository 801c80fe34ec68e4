#include "program_support.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char** environ;

namespace simtest {

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

speed_t speedOf(unsigned baud) {
    switch (baud) {
    case 9600: return B9600;
    case 19200: return B19200;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    default: return B0;
    }
}

} // namespace

bool pathExists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

int spawnProgram(std::vector<std::string> args, int input, const std::string& out,
                 const std::string& err) {
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    const auto into = [](const std::string& path) {
        return path.empty() ? "/dev/null" : path;
    };
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (input < 0) {
        posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    } else {
        posix_spawn_file_actions_adddup2(&files, input, 0);
    }
    posix_spawn_file_actions_addopen(&files, 1, into(out).c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&files, 2, into(err).c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

TempFolder::TempFolder() {
    char name[] = "/tmp/vt-sim-test-XXXXXX";
    path_ = mkdtemp(name);
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

SimProcess::SimProcess(const std::string& folder, std::vector<std::string> args) : folder_(folder) {
    args.insert(args.begin(), VANTORELL_SIM_PATH);
    args.push_back("--ports-dir");
    args.push_back(folder + "/ports");
    pid_ = spawnProgram(std::move(args), -1, folder + "/out.txt", folder + "/err.txt");
    // Ready once it has printed its mapping (its names are registered by then), or ended.
    eventually([&] { return output().find("Running until") != std::string::npos || !running(); },
               std::chrono::seconds(3));
}

SimProcess::~SimProcess() {
    if (running() && stop(SIGTERM) < 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

bool SimProcess::running() {
    if (pid_ <= 0) {
        return false;
    }
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
        exited_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        pid_ = -pid_;
        return false;
    }
    return r == 0;
}

int SimProcess::wait(std::chrono::milliseconds limit) {
    if (!eventually([&] { return !running(); }, limit)) {
        return -1;
    }
    return exited_;
}

int SimProcess::stop(int signal) {
    if (running()) {
        kill(pid_, signal);
    }
    return wait(std::chrono::seconds(3));
}

std::string SimProcess::output() const {
    return readFile(folder_ + "/out.txt");
}

std::string SimProcess::errors() const {
    return readFile(folder_ + "/err.txt");
}

long SimProcess::cpuTicks() const {
    std::ifstream in("/proc/" + std::to_string(pid_) + "/stat");
    std::string field;
    long utime = 0;
    long stime = 0;
    // Field 2 (the name) has no blanks here; utime and stime are fields 14 and 15.
    for (int i = 1; i <= 15 && in >> field; ++i) {
        if (i == 14) {
            utime = std::stol(field);
        } else if (i == 15) {
            stime = std::stol(field);
        }
    }
    return utime + stime;
}

int openLine(const std::string& device, unsigned baud, bool twoStopBits) {
    const int fd = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    cfsetspeed(&t, speedOf(baud));
    if (twoStopBits) {
        t.c_cflag |= CSTOPB;
    }
    tcsetattr(fd, TCSANOW, &t);
    tcflush(fd, TCIOFLUSH);
    return fd;
}

std::string readUntil(int fd, std::string_view expected, std::chrono::milliseconds limit) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    while (got.find(expected) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[512];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        got.append(buffer, static_cast<size_t>(n));
    }
    return got;
}

} // namespace simtest
