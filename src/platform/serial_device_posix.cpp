/*
 * Drives a serial port on Linux through one non-blocking descriptor: takes it for this program,
 * sets the line, moves bytes and lets it go. The order is open, configure, then waits, reads and
 * writes, and a non-negative handle_ marks the device as open. Waiting for bytes or for room is
 * left to poll, against a fixed end time where there is a limit, and an eventfd lets another
 * thread end the unlimited wait. applyLineSettings changes only the termios it is given;
 * configure() puts that into effect.
 */
#include "platform/device_access.h"
#include "platform/port_lock.h"
#include "platform/serial_device.h"
#include "platform/termios_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

namespace {

// Rates outside this table are refused. The count must match the entries: a larger one would add a
// zero pair, and rate 0 would then pass as B0, which means hang up.
constexpr std::array<std::pair<uint32_t, speed_t>, 14> kSpeeds{{
    {1200, B1200},
    {2400, B2400},
    {4800, B4800},
    {9600, B9600},
    {19200, B19200},
    {38400, B38400},
    {57600, B57600},
    {115200, B115200},
    {230400, B230400},
    {460800, B460800},
    {500000, B500000},
    {576000, B576000},
    {921600, B921600},
    {1000000, B1000000},
}};

bool speedCode(uint32_t rate, speed_t& code) {
    for (const auto& [r, c] : kSpeeds) {
        if (r == rate) {
            code = c;
            return true;
        }
    }
    return false;
}

int posixFd(NativeHandle handle) {
    return static_cast<int>(handle);
}

bool noSuchLines(int error) {
    return error == ENOTTY || error == EINVAL;
}

// TIOCMBIS and TIOCMBIC change just the given bit, so setting DTR leaves RTS as it was.
bool modemLine(int fd, int bit, bool on) {
    if (ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0) {
        return true;
    }
    return noSuchLines(errno);
}

tcflag_t sizeFlag(uint8_t dataBits) {
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

} // namespace

WakeEvent::~WakeEvent() {
    release();
}

bool WakeEvent::create() {
    release();
    // Non-blocking, so clear() returns at once when nothing was signalled.
    handle_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    return handle_ >= 0;
}

void WakeEvent::release() {
    if (handle_ >= 0) {
        ::close(handle_);
        handle_ = -1;
    }
}

// Signals add up in the eventfd's counter and one clear() reads it back to zero, so three signals
// before a clear need only that one. Until then a wait on the event returns at once.
void WakeEvent::signal() {
    const uint64_t one = 1;
    if (handle_ >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(handle_, &one, sizeof one);
    }
}

void WakeEvent::clear() {
    uint64_t count = 0;
    if (handle_ >= 0) {
        [[maybe_unused]] const ssize_t n = ::read(handle_, &count, sizeof count);
    }
}

SerialDevice::~SerialDevice() {
    close();
}

int SerialDevice::open(const std::string& path) {
    close();
    struct stat info {};
    // A path that does not exist fails here, before a lock is asked for.
    if (::stat(path.c_str(), &info) != 0) {
        return errno;
    }
    // The lock comes first: opening a tty can change its modem lines under its owner.
    std::string lock;
    if (const int refused = port_lock::acquire(path, lock); refused != 0) {
        return refused;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved before close(), which may change errno.
        error = errno == EWOULDBLOCK ? EBUSY : errno;
        ::close(fd);
    }
    if (error != 0) {
        port_lock::release(lock);
        return error;
    }
    ioctl(fd, TIOCEXCL);
    handle_ = fd;
    lockFile_ = lock;
    return 0;
}

void SerialDevice::close() {
    if (handle_ < 0) {
        return;
    }
    // The exclusive flag belongs to the tty, not to our descriptor: it would outlive us while
    // anyone else (a pty's owner) keeps the device open.
    ioctl(handle_, TIOCNXCL);
    ::close(handle_);
    handle_ = -1;
    // Given up last, so that whoever takes the lock next finds the device already closed here.
    port_lock::release(lockFile_);
    lockFile_.clear();
}

int SerialDevice::configure(const LineSettings& s) {
    termios t{};
    if (tcgetattr(handle_, &t) != 0) {
        return errno;
    }
    if (!applyLineSettings(t, s)) {
        return EINVAL;
    }
    if (tcsetattr(handle_, TCSANOW, &t) != 0) {
        return errno;
    }
    // tcsetattr succeeds when any one change took; check that the speed did.
    termios check{};
    // A driver that keeps 9600 when asked for 1000000 is caught here.
    if (tcgetattr(handle_, &check) != 0 || cfgetospeed(&check) != cfgetospeed(&t)) {
        return EINVAL;
    }
    return 0;
}

bool SerialDevice::setModemLines(bool dtr, bool rts) {
    return modemLine(handle_, TIOCM_DTR, dtr) && modemLine(handle_, TIOCM_RTS, rts);
}

bool SerialDevice::clearDtr() {
    return modemLine(handle_, TIOCM_DTR, false);
}

void SerialDevice::purge() {
    tcflush(handle_, TCIOFLUSH);
}

size_t SerialDevice::waiting() const {
    int n = 0;
    // 0 also stands for a closed or failing device.
    if (handle_ < 0 || ioctl(handle_, FIONREAD, &n) != 0 || n < 0) {
        return 0;
    }
    return static_cast<size_t>(n);
}

SerialDevice::Wait SerialDevice::waitForInput(const WakeEvent& wake) const {
    // poll skips a negative descriptor, so with a WakeEvent that was never created only the port
    // can end this wait.
    std::array<pollfd, 2> fds{{{posixFd(handle_), POLLIN, 0}, {posixFd(wake.handle()), POLLIN, 0}}};
    for (;;) {
        const int n = poll(fds.data(), fds.size(), -1);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0) {
            return Wait::HungUp;
        }
        if (fds[1].revents != 0) {
            return Wait::Woken; // an error on the wake-up descriptor must not leave us spinning
        }
        // Tested before POLLIN: a hang-up is reported even when bytes are still queued.
        if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return Wait::HungUp;
        }
        if ((fds[0].revents & POLLIN) != 0) {
            return Wait::Input;
        }
    }
}

SerialDevice::Wait SerialDevice::waitForInputFor(int timeoutMs) const {
    pollfd fd{posixFd(handle_), POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        // The time left is worked out anew after a signal: of 500 ms, an interruption at 200
        // leaves at most 300. A negative time would make poll wait for ever, hence the floor of 0.
        const int n = poll(&fd, 1, static_cast<int>(std::max<int64_t>(0, left.count())));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 || (fd.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            return Wait::HungUp;
        }
        return n == 0 ? Wait::Woken : Wait::Input;
    }
}

void SerialDevice::drainOutput() const {
    while (tcdrain(handle_) < 0 && errno == EINTR) {
    }
}

long SerialDevice::read(uint8_t* buffer, size_t count) {
    for (;;) {
        const ssize_t n = ::read(handle_, buffer, count);
        if (n >= 0) {
            return n;
        }
        if (errno == EINTR) {
            continue;
        }
        // An empty queue may show as a count of 0 or as EAGAIN; callers get 0 for both.
        return errno == EAGAIN ? 0 : -1;
    }
}

size_t SerialDevice::write(const uint8_t* data, size_t count, int timeoutMs) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < count && handle_ >= 0) {
        const ssize_t n = ::write(handle_, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && errno != EAGAIN) {
            break;
        }
        // The deadline covers the whole call but is looked at only when the driver takes no more,
        // so a timeoutMs of 0 still writes what fits at once.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{posixFd(handle_), POLLOUT, 0};
        if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0 ||
            (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
            break;
        }
    }
    return done;
}

// Parity is 0 for none, 1 for odd, 2 for even; stopBits is 0 for one, 2 for two. Other values are
// refused with t untouched. As an example, 7 data bits with parity 2 and stopBits 2 give CS7,
// PARENB and CSTOPB, with PARODD clear.
bool applyLineSettings(termios& t, const LineSettings& s) {
    speed_t speed{};
    if (!speedCode(s.baudRate, speed) || s.dataBits < 5 || s.dataBits > 8 || s.parity > 2 ||
        (s.stopBits != 0 && s.stopBits != 2)) {
        return false;
    }
    // Raw mode comes first because it sets 8 bits without parity, which would undo the choices
    // below.
    cfmakeraw(&t);
    t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
    // CLOCAL ignores the carrier line, so a cable without one still works.
    t.c_cflag |= CLOCAL | CREAD | sizeFlag(s.dataBits);
    if (s.parity != 0) {
        t.c_cflag |= PARENB | (s.parity == 1 ? PARODD : 0);
    }
    if (s.stopBits == 2) {
        t.c_cflag |= CSTOPB;
    }
    t.c_iflag &= ~(INPCK | IXON | IXOFF | IXANY);
    if (s.checkParity && s.parity != 0) {
        t.c_iflag |= INPCK;
    }
    if (s.xonXoff) {
        t.c_iflag |= IXON | IXOFF;
        t.c_cc[VSTART] = 0x11;
        t.c_cc[VSTOP] = 0x13;
    }
    // With both at 0 a read does not wait for a first byte.
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    return true;
}

std::string describeOpenError(int error, const std::string& device) {
    const PortErrorKind kind = device_access::openErrorKind(error);
    const auto facts = device_access::openFailure(device, kind, device_access::Users::Skip);
    switch (kind) {
    case PortErrorKind::AccessDenied:
        return facts.denied.empty() ? "permission denied" : "permission denied: " + facts.denied;
    // Without a lock to describe, nothing here tells who the holder is.
    case PortErrorKind::Busy:
        return facts.lock ? port_lock::describe(*facts.lock)
                          : "in use by another program or another port of this one";
    case PortErrorKind::NoSuchDevice: return "no such device (unplugged?)";
    default: return std::strerror(error);
    }
}
