#include "sim/pty_endpoint.h"

#include "sim/pty_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace sim {
namespace {

constexpr size_t kReadChunk = 4096;
constexpr uint32_t kCloseNotices = IN_CLOSE_WRITE | IN_CLOSE_NOWRITE;

std::string failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool allDigits(const std::string& name) {
    return !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
}

// How many descriptors other processes hold on `device`, from /proc; nothing without it.
std::optional<int> openersElsewhere(const std::string& device) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator processes("/proc", ec);
    if (ec) {
        return std::nullopt;
    }
    const std::string self = std::to_string(getpid());
    int count = 0;
    for (const auto& process : processes) {
        const std::string pid = process.path().filename().string();
        if (!allDigits(pid) || pid == self) {
            continue;
        }
        std::error_code gone; // a process may end while it is looked at
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", gone)) {
            if (fs::read_symlink(fd.path(), gone) == device) {
                ++count;
            }
        }
    }
    return count;
}

} // namespace

std::unique_ptr<PtyEndpoint> PtyEndpoint::create(int inotifyFd, std::string& error) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    char name[128] = {};
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 ||
        ptsname_r(master, name, sizeof name) != 0) {
        error = failure("cannot make a pseudo-terminal");
        if (master >= 0) {
            close(master);
        }
        return nullptr;
    }
    const int held = open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (held < 0) {
        error = failure("cannot open the pseudo-terminal's device");
        close(master);
        return nullptr;
    }
    // The slave's termios is shared with the master; an echoing line discipline would hand the
    // modem its own replies back as commands.
    termios t{};
    if (tcgetattr(held, &t) == 0) {
        cfmakeraw(&t);
        cfsetspeed(&t, B115200);
        tcsetattr(held, TCSANOW, &t);
    }
    // Added after our own open, so only other programs are counted.
    const int watch =
        inotifyFd >= 0 ? inotify_add_watch(inotifyFd, name, IN_OPEN | kCloseNotices) : -1;
    return std::unique_ptr<PtyEndpoint>(new PtyEndpoint(master, held, name, inotifyFd, watch));
}

PtyEndpoint::PtyEndpoint(int master, int held, std::string device, int inotifyFd, int watch)
    : master_(master), held_(held), device_(std::move(device)), inotifyFd_(inotifyFd),
      watch_(watch) {}

PtyEndpoint::~PtyEndpoint() {
    if (watch_ >= 0) {
        inotify_rm_watch(inotifyFd_, watch_);
    }
    close(held_);
    close(master_); // hangs up the device for any program that still has it open
}

void PtyEndpoint::notice(uint32_t mask) {
    if ((mask & IN_OPEN) != 0) {
        ++openers_;
    }
    if ((mask & kCloseNotices) == 0 || openers_ == 0 || --openers_ > 0) {
        return;
    }
    // Two opens back to back can reach us as one notice, so the count can fall to zero while a
    // program still has the device: /proc says whether one does before the port is let go.
    if (const auto still = openersElsewhere(device_); still && *still > 0) {
        openers_ = *still;
        return;
    }
    ioctl(held_, TIOCNXCL);
    tcflush(held_, TCIFLUSH);
}

std::optional<LineSettings> PtyEndpoint::computerLine() const {
    return readPtyLine(master_);
}

void PtyEndpoint::read(std::string& into) {
    char buffer[kReadChunk];
    while (true) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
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
