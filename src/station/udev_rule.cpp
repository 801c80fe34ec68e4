/*
 * Builds udev rule text from a port's USB identity by joining strings. Both public functions rest
 * on the same id check and the same match string, so the short line and the full rule cover the
 * same vendor and product. The ids go into the text as they are because that check has passed,
 * while the serial number and the description are first filtered character by character.
 */
#include "station/udev_rule.h"

#include <cctype>

namespace {

// An empty id fails on its length, so a port without USB ids is turned down here too.
bool isUsbId(const std::string& id) {
    if (id.size() != 4) {
        return false;
    }
    for (const char c : id) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    return true;
}

bool isPlain(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '_' || c == '-';
}

// A serial number comes from the device itself: anything but plain characters matches as any
// one character, so that no quote or pattern of its own reaches the rule.
std::string matchValue(const std::string& serial) {
    std::string out;
    for (const char c : serial) {
        out += isPlain(c) ? c : '?';
    }
    return out;
}

// The result names a link under /dev, where a slash would mean a directory: "A/1 2" gives "A_1_2".
std::string linkName(const std::string& serial) {
    std::string out;
    for (const char c : serial) {
        out += isPlain(c) ? c : '_';
    }
    return out;
}

// A comment line stays one line whatever the device calls itself.
std::string commentText(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Bytes from 0x80 up pass unchanged, so UTF-8 text survives.
        out += u < 0x20 || u == 0x7f ? '?' : c;
    }
    return out;
}

// ATTRS also looks at parent devices, which is needed because the ids belong to the USB device
// above the tty.
std::string usbMatch(const PortIdentity& id) {
    return "ATTRS{idVendor}==\"" + id.vendorId + "\", ATTRS{idProduct}==\"" + id.productId + "\"";
}

} // namespace

std::optional<std::string> modemManagerIgnoreLine(const PortIdentity& id) {
    if (!isUsbId(id.vendorId) || !isUsbId(id.productId)) {
        return std::nullopt;
    }
    return usbMatch(id) + ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"";
}

UdevRule udevRuleFor(const PortIdentity& id) {
    // Called only for its id check; the line it returns is not used.
    if (!modemManagerIgnoreLine(id)) {
        return {{},
                id.simulated ? "a simulated modem's pseudo-terminal has no USB adapter to match"
                             : "the device is no USB adapter the system knows (no vendor and "
                               "product ids): there is nothing a rule could match it by"};
    }
    std::string head = "# A Vantorell modem on " + commentText(describeIdentity(id)) + ".\n";
    std::string rule = "SUBSYSTEM==\"tty\", " + usbMatch(id);
    const bool hasSerial = !id.serialNumber.empty();
    if (hasSerial) {
        rule += ", ATTRS{serial}==\"" + matchValue(id.serialNumber) + "\"";
    } else {
        head += "# This adapter has no serial number: the rule acts on every adapter of this model "
                "(" +
                id.vendorId + ":" + id.productId + ") and makes no stable link.\n";
    }
    rule += ", ENV{ID_MM_DEVICE_IGNORE}=\"1\", GROUP=\"dialout\", MODE=\"0660\"";
    if (hasSerial) {
        // The += adds this link to those other rules give the device.
        rule += ", SYMLINK+=\"vantorell-" + linkName(id.serialNumber) + "\"";
    }
    head += "# Save as /etc/udev/rules.d/60-vantorell.rules, then: sudo udevadm control --reload "
            "&& sudo udevadm trigger --subsystem-match=tty (or plug the adapter in again).\n";
    return {head + rule + "\n", {}};
}
