/*
 * Sorts an open's error number into a kind, then looks up only what explains that kind, leaving
 * the other facts empty.
 */
#include "platform/device_access.h"

#include <cerrno>

namespace device_access {

PortErrorKind openErrorKind(int error) {
    switch (error) {
    case EACCES:
    case EPERM: return PortErrorKind::AccessDenied;
    case EBUSY: return PortErrorKind::Busy;
    case ENOENT:
    case ENODEV:
    case ENXIO: return PortErrorKind::NoSuchDevice;
    default: return PortErrorKind::CannotOpen;
    }
}

OpenFailure openFailure(const std::string& device, PortErrorKind kind, Users users) {
    OpenFailure facts;
    if (kind == PortErrorKind::AccessDenied && !device.empty()) {
        facts.denied = deniedReason(device);
    }
    // A denied text found above leaves here too; everything below is for a busy device.
    if (kind != PortErrorKind::Busy) {
        return facts;
    }
    if (!device.empty()) {
        facts.lock = port_lock::holder(device);
    }
    // A lock holder already explains the busy device, so the costly walk over processes is made
    // only without one, and only for Users::List.
    if (!facts.lock && users == Users::List) {
        if (!device.empty()) {
            facts.users = device_users::holders(device);
        }
        // Running services are no fact of the device: they are named even without one.
        facts.grabbers = device_users::runningGrabbers();
    }
    return facts;
}

std::string holderName(const device_users::Holder& holder) {
    return holder.name + " (process " + std::to_string(holder.pid) + ")";
}

} // namespace device_access
