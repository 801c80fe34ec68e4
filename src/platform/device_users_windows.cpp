#include "platform/device_users.h"

// Windows tells no one which process holds a port; a failed open says only that it is in use.
namespace device_users {

std::vector<Holder> holders(const std::string&, const std::string&) {
    return {};
}

bool holdsOtherEnd(pid_t, const std::string&, const std::string&) {
    return false;
}

std::vector<std::string> runningGrabbers(const std::string&) {
    return {};
}

} // namespace device_users
