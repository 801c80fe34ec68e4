/*
 * Turns the text a user or script gives for a port into the device to open, or into an error that
 * lists the ports there are. The form of the text decides: the serial prefix is tried first, then
 * a COM name, then a device path, and other text is refused. The ports and the way to identify
 * them are passed in; the one-argument overload supplies the machine's own and then asks the
 * system about COM names the list lacks.
 */
#include "platform/port_lookup.h"

#include <filesystem>

namespace {

constexpr std::string_view kSerialPrefix = "serial:";

// A serial number wins over the simulated mark; with neither, COM5 on /dev/pts/3 reads "COM5
// (/dev/pts/3)".
std::string candidate(const device_map::PortName& p, const PortIdentity& id) {
    std::string text = p.name + " (" + p.device;
    if (!id.serialNumber.empty()) {
        text += ", serial " + id.serialNumber;
    } else if (id.simulated) {
        text += ", simulated";
    }
    return text + ")";
}

PortLookup bySerial(std::string_view serial, const std::vector<device_map::PortName>& ports,
                    const Identify& identify) {
    std::vector<std::string> matches;
    std::string devices;
    for (const auto& p : ports) {
        const PortIdentity id = identify(p.device);
        // An adapter without a serial number has an empty one here, so without the first test a
        // bare "serial:" would match it.
        if (!serial.empty() && id.serialNumber == serial) {
            matches.push_back(p.device);
            devices += (devices.empty() ? "" : ", ") + candidate(p, id);
        }
    }
    const std::string asked = std::string(kSerialPrefix) + std::string(serial);
    if (matches.size() == 1) {
        return {matches.front(), {}};
    }
    if (matches.size() > 1) {
        return {{}, asked + " is ambiguous: " + devices + "; name one by its COM name or path"};
    }
    return {{},
            asked +
                ": no adapter has that serial number; ports: " + candidateList(ports, identify)};
}

} // namespace

std::string candidateList(const std::vector<device_map::PortName>& ports,
                          const Identify& identify) {
    std::string text;
    for (const auto& p : ports) {
        text += (text.empty() ? "" : ", ") + candidate(p, identify(p.device));
    }
    return text.empty() ? "none (`vantorell-cli ports` lists them as they come)" : text;
}

PortLookup lookUpPort(std::string_view name, const std::vector<device_map::PortName>& ports,
                      const Identify& identify) {
    if (name.starts_with(kSerialPrefix)) {
        return bySerial(name.substr(kSerialPrefix.size()), ports, identify);
    }
    if (device_map::comNumber(name)) {
        for (const auto& p : ports) {
            // Compared by number, so the spelling of name need not equal the listed one.
            if (p.number == device_map::comNumber(name)) {
                return {p.device, {}};
            }
        }
        return {{}, std::string(name) + ": no such port; ports: " + candidateList(ports, identify)};
    }
    if (!name.empty() && (name.front() == '/' || name.starts_with("\\\\.\\"))) {
        return {std::string(name), {}}; // a path is opened as given: a stable link follows itself
    }
    return {{},
            "'" + std::string(name) +
                "' is no port name: give a COM name, a device path or serial:NUMBER; ports: " +
                candidateList(ports, identify)};
}

PortLookup lookUpPort(std::string_view name) {
    PortLookup found = lookUpPort(name, device_map::listPorts(), identifyDevice);
    // Windows opens COM names its serial device map does not hold (a driver's own names, wine's
    // dosdevices links): the system, not the list, says whether there is such a port.
    if (found.device.empty() && device_map::comNumber(name)) {
        // Only a COM name gets here; an unknown serial number or unusable text keeps its error.
        if (auto path = device_map::devicePath(name)) {
            return {*path, {}};
        }
    }
    return found;
}
