#pragma once
// Why the system refused to open a device, in its own facts: who owns the device, its group and
// mode, and whether joining the group would help. Joining a group is good advice only when the
// group may use the device; for a device only its owner may use, the advice would not work.

#include <string>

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

} // namespace device_access
