#pragma once
// One simulated modem's end of a pseudo-terminal.
//
// The simulator holds the master and also keeps one descriptor of the device (the slave) open
// for itself, never read. That keeps the master from reporting a hang-up, on every poll, while
// no program has the device open, and lets the simulator do on the device what a real serial
// port's last close does: a program's exclusive claim (TIOCEXCL) outlives its close on a pty,
// and bytes sent meanwhile would wait for the next program; so when the last program closes
// the device, the claim is released and waiting input discarded. Opens and closes are counted
// from inotify notices on the device. The pty starts raw, so it never echoes by itself.

#include "sim/sim_types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

class PtyEndpoint {
public:
    // Opens a new pty. `inotifyFd` receives its open and close notices; without one (-1) the
    // device always counts as open.
    static std::unique_ptr<PtyEndpoint> create(int inotifyFd, std::string& error);
    ~PtyEndpoint();
    PtyEndpoint(const PtyEndpoint&) = delete;
    PtyEndpoint& operator=(const PtyEndpoint&) = delete;

    int masterFd() const { return master_; }
    const std::string& device() const { return device_; }
    int watch() const { return watch_; }

    // An inotify notice for this device.
    void notice(uint32_t mask);
    // Whether some program has the device open.
    bool inUse() const { return watch_ < 0 || openers_ > 0; }

    // The line settings the program last set on the device.
    std::optional<LineSettings> computerLine() const;
    // Reads what the program wrote.
    void read(std::string& into);
    // Writes to the program; what does not fit is lost, as on an overrun line.
    void write(std::string_view bytes);

private:
    PtyEndpoint(int master, int held, std::string device, int inotifyFd, int watch);

    int master_;
    int held_;
    std::string device_;
    int inotifyFd_;
    int watch_;
    int openers_ = 0;
};

} // namespace sim
