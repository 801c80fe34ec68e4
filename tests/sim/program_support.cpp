/*
 * Runs the simulator as a child process inside a folder supplied by the test and acts as a serial
 * client of the ports it registers there. The child's output files and its ports directory both
 * live in that folder, so a test declares its TempFolder before its SimProcess and the process is
 * gone before the folder is removed. Once the SimProcess constructor returns, openLine gives a raw
 * descriptor, which the caller closes, and readUntil gathers replies from it against a deadline.
 */
#include "program_support.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace simtest {

namespace {

// A rate without a case here becomes B0, which termios takes as a hang-up, so a test at a new
// speed needs a new case.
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

std::vector<std::string> simCommand(const std::string& folder, std::vector<std::string> args) {
    args.insert(args.begin(), VANTORELL_SIM_PATH);
    args.push_back("--ports-dir");
    args.push_back(folder + "/ports");
    return args;
}

} // namespace

bool pathExists(const std::string& path) {
    // lstat looks at the link itself, so a name whose terminal has gone still counts as existing.
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TempFolder::TempFolder() {
    char name[] = "/tmp/vt-sim-test-XXXXXX";
    path_ = mkdtemp(name);
}

TempFolder::~TempFolder() {
    // With an error code, a failed removal is ignored instead of being thrown out of a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// The result of the wait is dropped: after three seconds the constructor returns even if the
// program is neither ready nor ended.
SimProcess::SimProcess(const std::string& folder, std::vector<std::string> args)
    : child_(simCommand(folder, std::move(args)), -1, folder + "/out.txt", folder + "/err.txt") {
    // Ready once it has printed its mapping (its names are registered by then), or ended.
    eventually([&] { return output().find("Running until") != std::string::npos || !running(); },
               std::chrono::seconds(3));
}

// SIGTERM first, so that it takes its names away; the child kills what remains.
SimProcess::~SimProcess() {
    if (running()) {
        stop(SIGTERM);
    }
}

int SimProcess::stop(int signal) {
    child_.signal(signal);
    return wait(std::chrono::seconds(3));
}

long SimProcess::cpuTicks() const {
    // If the process has no stat file, no field is read and the result is 0.
    std::ifstream in("/proc/" + std::to_string(pid()) + "/stat");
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
    // O_NONBLOCK keeps the open from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the test's controlling terminal.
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
    // Drops bytes queued before this open, so a test looking for stale replies has to call open()
    // itself.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

std::string readUntil(int fd, std::string_view expected, std::chrono::milliseconds limit) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + limit;
    // One read may bring bytes beyond `expected`, and they are returned too.
    while (got.find(expected) == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            // A time-out or an interrupted poll goes back to the deadline check, which ends the
            // loop.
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
