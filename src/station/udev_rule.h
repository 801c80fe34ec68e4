#pragma once
// udev rules for one adapter: the line that tells ModemManager to leave it alone, and a whole
// rule that also gives the device a group, a mode and a stable name. Only ever for the adapter
// named by its vendor, product and (where it has one) serial number, never for every adapter.

#include "platform/port_identity.h"

#include <optional>
#include <string>

// ATTRS{idVendor}=="0403", ATTRS{idProduct}=="6001", ENV{ID_MM_DEVICE_IGNORE}="1"; nothing for
// a device that is no USB adapter.
std::optional<std::string> modemManagerIgnoreLine(const PortIdentity& id);

struct UdevRule {
    std::string text; // comment lines and the rule, each ended by a newline
    std::string why;  // when there is no rule: why not
};

// The rule for this adapter, with a comment saying what it is and where it goes.
UdevRule udevRuleFor(const PortIdentity& id);
