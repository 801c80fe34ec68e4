#pragma once
// The modems a station's ports are working on, by Bluetooth address. Cheap batches of modules
// sometimes share one address; the journal cannot tell two such modules apart, so the station
// must, or both would be written with one unit.

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace production {

class AddressHolds {
public:
    // Holds `address` for `port` (in place of what the port held before); the other port that
    // already holds it, if any, and then nothing changes.
    std::optional<std::string> hold(const std::string& address, const std::string& port);
    // The port's modem has left it.
    void drop(const std::string& port);

private:
    std::mutex mutex_;
    std::map<std::string, std::string> ports_; // address -> port
};

} // namespace production
