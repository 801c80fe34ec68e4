#pragma once
// A port as a user or a script names it: a COM name ("COM7"), a device path ("/dev/ttyUSB0"), a
// stable path ("/dev/serial/by-id/..."), or "serial:NUMBER", the adapter's USB serial number,
// which names the adapter whichever socket it is in.

#include "platform/device_map.h"
#include "platform/port_identity.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct PortLookup {
    std::string device; // the device to open; empty when error says why
    std::string error;  // names what was asked and lists the candidates
};

using Identify = std::function<PortIdentity(const std::string& device)>;

// `ports` are the named ports present; `identify` tells each one's adapter.
PortLookup lookUpPort(std::string_view name, const std::vector<device_map::PortName>& ports,
                      const Identify& identify);

// lookUpPort over the machine's ports and adapters.
PortLookup lookUpPort(std::string_view name);

// "COM1 (/dev/ttyS0), COM21 (/dev/ttyUSB0, serial A50285BI)": what a name may be instead.
std::string candidateList(const std::vector<device_map::PortName>& ports, const Identify& identify);
