#include "platform/port_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace port_lock {
namespace {

// Lock files this process holds, each with the process that took it: a child made by fork
// inherits the list but must not remove its parent's locks when it exits.
struct Held {
    std::mutex mutex;
    std::map<std::string, pid_t> files;
};

Held& held() {
    static Held h;
    return h;
}

// Taking and releasing run one at a time in this process, so that one thread never takes
// another's fresh lock, not yet remembered, for a stale one of ours.
std::mutex gate;

extern "C" void releaseAtExit() {
    Held& h = held();
    const std::lock_guard lock(h.mutex);
    for (const auto& [file, owner] : h.files) {
        if (owner == ::getpid()) {
            ::unlink(file.c_str());
        }
    }
    h.files.clear();
}

bool heldHere(const std::string& file) {
    Held& h = held();
    const std::lock_guard lock(h.mutex);
    const auto it = h.files.find(file);
    return it != h.files.end() && it->second == ::getpid();
}

void remember(const std::string& file) {
    static std::once_flag once;
    Held& h = held(); // made before the exit handler is registered, so it outlives the handler
    std::call_once(once, [] { std::atexit(releaseAtExit); });
    const std::lock_guard lock(h.mutex);
    h.files[file] = ::getpid();
}

// What a lock file says: no file, a file we cannot read, or a process number (0 when the
// contents make no sense, which counts as stale).
struct Contents {
    enum { Absent, Unreadable, Pid } state = Absent;
    long pid = 0;
};

Contents readLock(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        return {errno == ENOENT ? Contents::Absent : Contents::Unreadable, 0};
    }
    char text[32] = {};
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n < 0) {
        return {Contents::Unreadable, 0};
    }
    char* end = nullptr;
    long pid = std::strtol(text, &end, 10);
    if (end == text && n == static_cast<ssize_t>(sizeof(int))) {
        int binary = 0; // the older form: the number as the machine stores an int
        std::memcpy(&binary, text, sizeof binary);
        pid = binary;
    }
    return {Contents::Pid, pid > 0 ? pid : 0};
}

bool running(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// A lock of ours counts only while this process holds it: the same number in a file nobody
// removed may be an earlier process that had our number.
bool live(const std::string& file, long pid) {
    return pid == ::getpid() ? heldHere(file) : running(pid);
}

std::string programName(long pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(in, name);
    return name;
}

std::string pidText(pid_t pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", static_cast<long>(pid));
    return text;
}

bool writeAll(int fd, const std::string& text) {
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

// Creates `file` with our number in it, exclusively. The contents are written to a temporary
// file first and linked into place, so no reader ever finds the lock empty. 0 or the errno.
int create(const std::string& folder, const std::string& file) {
    const std::string text = pidText(::getpid());
    std::string temp = folder + "/LTMP.XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        return errno;
    }
    const bool written = ::fchmod(fd, 0644) == 0 && writeAll(fd, text);
    ::close(fd);
    const int linked = !written ? EIO : ::link(temp.c_str(), file.c_str()) == 0 ? 0 : errno;
    ::unlink(temp.c_str());
    if (linked == 0 || linked == EEXIST || linked == EIO) {
        return linked;
    }
    // A file system without links: plain exclusive creation.
    const int direct = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (direct < 0) {
        return errno;
    }
    const bool ok = writeAll(direct, text);
    ::close(direct);
    if (!ok) {
        ::unlink(file.c_str());
        return EIO;
    }
    return 0;
}

bool usableFolder(const std::string& folder) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode) &&
           ::access(folder.c_str(), W_OK | X_OK) == 0;
}

} // namespace

std::string folder() {
    const char* override = std::getenv("VANTORELL_LOCK_DIR");
    return override != nullptr && override[0] != '\0' ? override : "/var/lock";
}

std::string fileName(const std::string& device) {
    std::string path = device;
    if (char* real = ::realpath(device.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    constexpr std::string_view dev = "/dev/";
    if (path.compare(0, dev.size(), dev) == 0) {
        path.erase(0, dev.size());
    } else if (const auto slash = path.rfind('/'); slash != std::string::npos) {
        path.erase(0, slash + 1);
    }
    for (char& c : path) {
        c = c == '/' ? '_' : c;
    }
    return "LCK.." + path;
}

std::optional<Holder> holder(const std::string& device, const std::string& lockFolder) {
    const std::string file = lockFolder + "/" + fileName(device);
    const Contents lock = readLock(file);
    switch (lock.state) {
    case Contents::Absent: return std::nullopt;
    case Contents::Unreadable: return Holder{0, {}, file, true};
    case Contents::Pid: break;
    }
    if (!live(file, lock.pid)) {
        return Holder{lock.pid, {}, file, false};
    }
    return Holder{lock.pid, programName(lock.pid), file, true};
}

std::string describe(const Holder& h) {
    if (h.pid == 0 && h.alive) {
        return "locked (the lock file " + h.file + " cannot be read)";
    }
    if (!h.alive) {
        return "locked by a process that has ended, but its lock file " + h.file +
               " cannot be removed: remove it (sudo rm " + h.file + ")";
    }
    const std::string number = "process " + std::to_string(h.pid);
    std::string who = number + " (";
    if (h.pid == ::getpid()) {
        who = "this program (" + number + "; ";
    } else if (!h.program.empty()) {
        who = h.program + " (" + number + "; ";
    }
    return "locked by " + who + "lock file " + h.file + ")";
}

int acquire(const std::string& device, std::string& taken, const std::string& lockFolder) {
    const std::lock_guard one(gate);
    taken.clear();
    if (!usableFolder(lockFolder)) {
        return 0;
    }
    const std::string file = lockFolder + "/" + fileName(device);
    for (int attempt = 0; attempt < 3; ++attempt) {
        const int made = create(lockFolder, file);
        if (made == 0) {
            taken = file;
            remember(file);
            return 0;
        }
        if (made != EEXIST) {
            return 0; // no lock can be made here; the device's own exclusive open still holds
        }
        const Contents lock = readLock(file);
        if (lock.state == Contents::Unreadable ||
            (lock.state == Contents::Pid && live(file, lock.pid))) {
            return EBUSY;
        }
        if (lock.state == Contents::Pid && ::unlink(file.c_str()) != 0 && errno != ENOENT) {
            return EBUSY; // stale, but not ours to remove (another user's, in a sticky folder)
        }
    }
    return EBUSY;
}

void release(const std::string& taken) {
    if (taken.empty()) {
        return;
    }
    const std::lock_guard one(gate);
    {
        Held& h = held();
        const std::lock_guard lock(h.mutex);
        h.files.erase(taken);
    }
    // Only a lock that still names us: whoever removed it as stale may have taken it since.
    const Contents lock = readLock(taken);
    if (lock.state == Contents::Pid && lock.pid == ::getpid()) {
        ::unlink(taken.c_str());
    }
}

} // namespace port_lock
