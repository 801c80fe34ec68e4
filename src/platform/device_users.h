#pragma once
// What the system tells about who holds a serial device, so a failed open can say why: the
// processes that have it open (as far as /proc shows them to us), and the services known to
// grab such devices that are running.

#include <string>
#include <sys/types.h>
#include <vector>

namespace device_users {

struct Holder {
    pid_t pid;
    std::string name;
};

// Processes with `device` open; only those whose descriptors /proc lets us read.
std::vector<Holder> holders(const std::string& device, const std::string& procRoot = "/proc");
// Whether `pid` holds the master side of the pseudo-terminal `device` is: the line's other end
// (an emulator, a bridge, the simulator), which often keeps this side open too so that the line
// stays up. It reads what we send, not what the modem sends.
bool holdsOtherEnd(pid_t pid, const std::string& device, const std::string& procRoot = "/proc");
// "ModemManager" and "brltty" when running: both are known to open serial adapters.
std::vector<std::string> runningGrabbers(const std::string& procRoot = "/proc");

} // namespace device_users
