#include "platform/device_access.h"

// Windows keeps no owner, group and mode on a port to explain a refusal with: the caller says
// only that access was denied.
namespace device_access {

// Only opening the port tells.
bool mayOpen(const std::string&) {
    return true;
}

std::string deniedReason(const std::string&) {
    return {};
}

} // namespace device_access
