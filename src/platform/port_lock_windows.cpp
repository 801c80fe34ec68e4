#include "platform/port_lock.h"

// A Windows port is opened exclusively by the system itself: there are no lock files to share.
namespace port_lock {

std::string folder() {
    return {};
}

std::string fileName(const std::string&) {
    return {};
}

std::optional<Holder> holder(const std::string&, const std::string&) {
    return std::nullopt;
}

std::string describe(const Holder& holder) {
    return holder.program;
}

int acquire(const std::string&, std::string& taken, const std::string&) {
    taken.clear();
    return 0;
}

void release(const std::string&) {}

} // namespace port_lock
