#pragma once
// Lock files that serial programs on Linux share: "LCK..<device>" in the lock folder, holding the
// owner's process number as ten characters right-aligned and a newline. A lock whose process
// still runs keeps others out; one whose process has ended is stale and is removed. Where the
// folder is missing or we may not write there, nothing is taken and the device's own exclusive
// opening still holds.
//
// Locks taken here are removed when released, and at the latest when the process exits through
// a normal exit path (a return from main or exit()).

#include <optional>
#include <string>

namespace port_lock {

// $VANTORELL_LOCK_DIR when set (tests point it at a folder of their own), else /var/lock.
std::string folder();

// The lock file's name for a device: /dev/ttyS0 -> LCK..ttyS0, /dev/pts/3 -> LCK..pts_3. Links
// are followed first, so every name of a device gives the same lock.
std::string fileName(const std::string& device);

struct Holder {
    long pid = 0;        // 0 when the file could not be read
    std::string program; // from /proc, empty when unknown
    std::string file;
    bool alive = true; // false: stale, but we could not remove it
};

// Who keeps `device` locked, if anyone does.
std::optional<Holder> holder(const std::string& device, const std::string& lockFolder = folder());

// The reason for a refused open, for a user: "locked by cat (process 1234; lock file ...)".
std::string describe(const Holder& holder);

// Takes the lock for `device`: 0 and the lock file's path in `taken` (empty when the folder lets
// no lock be made), or EBUSY when someone holds it. A stale lock is removed first.
int acquire(const std::string& device, std::string& taken,
            const std::string& lockFolder = folder());
// Removes a lock taken by acquire; an empty path does nothing.
void release(const std::string& taken);

} // namespace port_lock
