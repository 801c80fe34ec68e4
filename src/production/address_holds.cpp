/*
 * Keeps a map, under one mutex, in which an address has one port and a port at most one address.
 */
#include "production/address_holds.h"

namespace production {

std::optional<std::string> AddressHolds::hold(const std::string& address, const std::string& port) {
    const std::lock_guard lock(mutex_);
    if (const auto held = ports_.find(address); held != ports_.end() && held->second != port) {
        return held->second;
    }
    // Erasing only after the check leaves the port's earlier address held when the call is
    // refused.
    std::erase_if(ports_, [&](const auto& entry) { return entry.second == port; });
    ports_[address] = port;
    return std::nullopt;
}

void AddressHolds::drop(const std::string& port) {
    const std::lock_guard lock(mutex_);
    std::erase_if(ports_, [&](const auto& entry) { return entry.second == port; });
}

} // namespace production
