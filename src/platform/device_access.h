#pragma once
// Why the system refused to open a device, in its own facts: who owns the device, its group and
// mode, and whether joining the group would help. Joining a group is good advice only when the
// group may use the device; for a device only its owner may use, the advice would not work.
// A busy device is explained by the holder of its lock file, or the programs that have it open.

#include "platform/device_users.h"
#include "platform/port_lock.h"
#include "protocol/port_error.h"

#include <optional>
#include <string>
#include <vector>

namespace device_access {

struct Facts {
    std::string device;
    std::string owner;      // user name, or number when the system has no name for it
    std::string group;      // likewise
    unsigned mode = 0;      // permission bits
    bool rootGroup = false; // group 0: joining it is no advice to give
    bool member = false;    // the user is a member of the group
    bool active = false;    // and this process already has it (a login since joining)
};

// "/dev/ttyS0 is root:dialout 0660: ..." with what would let the user open it.
std::string deniedReason(const Facts& facts);
// The same for a device on this machine; empty when the device cannot be looked at.
std::string deniedReason(const std::string& device);

// Whether this user may read and write `device` by its modes (nothing else is checked).
bool mayOpen(const std::string& device);

// The kind of failure an open's error number stands for.
PortErrorKind openErrorKind(int error);

// Whether a busy device's explanation goes past its lock file to the programs that have it
// open: that walks every process, worth it only where the user reads the names.
enum class Users { Skip, List };

// What the system shows of why `device` did not open. Only the facts that explain `kind` are
// looked up; each is empty where there is nothing to show.
struct OpenFailure {
    std::string denied;                      // AccessDenied: deniedReason()
    std::optional<port_lock::Holder> lock;   // Busy: whose lock file keeps the device
    std::vector<device_users::Holder> users; // Busy without a lock, Users::List
    std::vector<std::string> grabbers;       // likewise: services known to take such devices
};
OpenFailure openFailure(const std::string& device, PortErrorKind kind, Users users);

// "python3 (process 1234)".
std::string holderName(const device_users::Holder& holder);

} // namespace device_access
