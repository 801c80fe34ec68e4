#include "sim/pty_endpoint.h"

#include "sim/pty_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr size_t kReadChunk = 4096;

bool masterHungUp(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0;
}

} // namespace

std::unique_ptr<PtyEndpoint> PtyEndpoint::create(int inotifyFd, std::string& error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        error = std::string("cannot make a pseudo-terminal: ") + std::strerror(errno);
        if (master >= 0) {
            close(master);
        }
        return nullptr;
    }
    char name[128] = {};
    if (ptsname_r(master, name, sizeof name) != 0) {
        error = std::string("cannot name the pseudo-terminal: ") + std::strerror(errno);
        close(master);
        return nullptr;
    }
    // Raw from the start: the slave's termios is shared with the master, and an echoing line
    // discipline would hand the modem its own replies back as commands.
    termios t{};
    if (tcgetattr(master, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        tcsetattr(master, TCSANOW, &t);
    }
    const int watch = inotifyFd >= 0 ? inotify_add_watch(inotifyFd, name, IN_OPEN) : -1;
    return std::unique_ptr<PtyEndpoint>(new PtyEndpoint(master, name, inotifyFd, watch));
}

PtyEndpoint::PtyEndpoint(int master, std::string device, int inotifyFd, int watch)
    : master_(master), device_(std::move(device)), inotifyFd_(inotifyFd), watch_(watch) {}

PtyEndpoint::~PtyEndpoint() {
    if (watch_ >= 0) {
        inotify_rm_watch(inotifyFd_, watch_);
    }
    close(master_);
}

void PtyEndpoint::recheck() {
    if (hungUp_ && !masterHungUp(master_)) {
        hungUp_ = false;
    }
}

std::optional<LineSettings> PtyEndpoint::computerLine() const {
    if (hungUp_) {
        return std::nullopt;
    }
    return readPtyLine(master_);
}

bool PtyEndpoint::read(std::string& into) {
    char buffer[kReadChunk];
    while (true) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // EAGAIN: drained. EIO (or end of file): the other side has closed.
        return n < 0 && errno == EAGAIN;
    }
}

void PtyEndpoint::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

} // namespace sim
