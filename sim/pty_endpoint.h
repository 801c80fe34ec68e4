#pragma once
// One simulated modem's end of a pseudo-terminal: the master side, kept in raw mode so the
// pty itself never echoes, and aware of whether anyone has the device (the slave) open.
//
// While no one has the slave open after it was opened once, the master reports a hang-up on
// every poll; polling it then would spin. So after a hang-up the master is left out of the poll
// set until an inotify watch on the device reports that it was opened again.

#include "sim/sim_types.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class PtyEndpoint {
public:
    // Opens a new pty. `inotifyFd` receives open notices for its device (may be -1).
    static std::unique_ptr<PtyEndpoint> create(int inotifyFd, std::string& error);
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    int masterFd() const { return master_; }
    const std::string& device() const { return device_; }
    int watch() const { return watch_; }

    // False between a hang-up and the next open of the device.
    bool listening() const { return !hungUp_; }
    void hangUp() { hungUp_ = true; }
    // After an open notice (or now and then without inotify): is someone there again?
    void recheck();

    // The computer's line settings, or nothing while no one has the device open.
    std::optional<LineSettings> computerLine() const;

    // Reads what the computer wrote; false when the other side has hung up.
    bool read(std::string& into);
    // Writes to the computer; what does not fit is lost, as on an overrun line.
    void write(std::string_view bytes);

private:
    PtyEndpoint(int master, std::string device, int inotifyFd, int watch);

    int master_;
    std::string device_;
    int inotifyFd_;
    int watch_;
    bool hungUp_ = false;
};

} // namespace sim
