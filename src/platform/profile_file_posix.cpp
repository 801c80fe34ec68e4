// Settings files on Linux: paths as UTF-8, and replacing a file without a moment in which it
// is missing or half written.
#include "platform/profile_file.h"

#include "protocol/text.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace profile {
namespace {

// write() may take only a part: if it accepts 4 of 10 bytes, the next call starts at offset 4 with
// 6 left. A result of 0 counts as failure, as retrying could loop for ever.
bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A new file beside target, created exclusively so that nothing else is ever overwritten.
int createTemporary(const fs::path& target, fs::path& temporary) {
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target;
        // Staying in the target's folder keeps both names on one file system, which rename()
        // needs. The process id and counter keep processes and threads apart.
        temporary.replace_filename("." + target.filename().string() + ".tmp-" +
                                   std::to_string(::getpid()) + "-" + std::to_string(++counter));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

void syncFolder(const fs::path& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

fs::path nativePath(const std::wstring& path) {
    return fs::path(toUtf8(path));
}

bool replaceFile(const fs::path& target, const std::string& bytes) {
    fs::path temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0) {
        return false;
    }
    struct stat old {};
    // An old file's mode, say 0600, is carried over; with no old file stat fails and the mode the
    // umask gave stands.
    bool ok = ::stat(target.c_str(), &old) != 0 || ::fchmod(fd, old.st_mode & 07777) == 0;
    // Synced before the rename, or a crash could leave the target's name on an incomplete file.
    ok = ok && writeAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(temporary.c_str());
        return false;
    }
    // Makes the rename itself last through a crash.
    syncFolder(target.parent_path());
    return true;
}

} // namespace profile
