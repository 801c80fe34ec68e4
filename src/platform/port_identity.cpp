#include "platform/port_identity.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <string_view>

namespace {

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string valueOf(const DeviceProperties& p, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (const auto it = p.find(key); it != p.end() && !it->second.empty()) {
            return it->second;
        }
    }
    return {};
}

// udev writes blanks in its ID_VENDOR and ID_MODEL as '_'; the _ENC forms keep them as \x20.
std::string decoded(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\\x") == 0 && i + 3 < text.size() &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2])) != 0 &&
            std::isxdigit(static_cast<unsigned char>(text[i + 3])) != 0) {
            out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += text[i];
        }
    }
    while (!out.empty() && out.back() == ' ') {
        out.pop_back();
    }
    return out;
}

// DEVLINKS: the links, separated by blanks. Split by hand: a string stream would set up the C++
// locales, which nothing else in the window's start-up needs.
std::string byIdLink(std::string_view links) {
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    for (size_t at = links.find_first_not_of(kBlanks); at != std::string_view::npos;) {
        const size_t end = links.find_first_of(kBlanks, at);
        const std::string_view link = links.substr(at, end - at);
        if (link.starts_with("/dev/serial/by-id/")) {
            return std::string(link);
        }
        at = links.find_first_not_of(kBlanks, end);
    }
    return {};
}

// "VID_0403" in "USB\VID_0403&PID_6001&REV_0600": the four digits after the tag.
std::string idAfter(std::string_view text, std::string_view tag) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    const auto at = upper.find(tag);
    if (at == std::string::npos || at + tag.size() + 4 > upper.size()) {
        return {};
    }
    return lower(upper.substr(at + tag.size(), 4));
}

} // namespace

PortIdentity identityFromProperties(const DeviceProperties& p) {
    PortIdentity id;
    id.vendorId = lower(valueOf(p, {"ID_USB_VENDOR_ID", "ID_VENDOR_ID"}));
    id.productId = lower(valueOf(p, {"ID_USB_MODEL_ID", "ID_MODEL_ID"}));
    // The encoded forms and the device's own strings keep blanks that the plain forms turn
    // into '_'.
    id.manufacturer =
        decoded(valueOf(p, {"ID_USB_VENDOR_ENC", "ID_VENDOR_ENC", "USB_MANUFACTURER",
                            "ID_VENDOR_FROM_DATABASE", "ID_USB_VENDOR", "ID_VENDOR"}));
    id.product = decoded(valueOf(p, {"ID_USB_MODEL_ENC", "ID_MODEL_ENC", "USB_PRODUCT",
                                     "ID_MODEL_FROM_DATABASE", "ID_USB_MODEL", "ID_MODEL"}));
    id.serialNumber = valueOf(p, {"ID_USB_SERIAL_SHORT", "ID_SERIAL_SHORT", "USB_SERIAL"});
    id.driver = valueOf(p, {"ID_USB_DRIVER", "DRIVER"});
    id.stablePath = valueOf(p, {"STABLE_PATH"});
    if (id.stablePath.empty()) {
        id.stablePath = byIdLink(valueOf(p, {"DEVLINKS"}));
    }
    id.simulated = valueOf(p, {"DEVNAME"}).starts_with("/dev/pts/");
    return id;
}

DeviceProperties propertiesFromWindows(std::string_view hardwareId, std::string_view instanceId,
                                       std::string_view manufacturer, std::string_view description,
                                       std::string_view service) {
    DeviceProperties p;
    p["ID_VENDOR_ID"] = idAfter(hardwareId, "VID_");
    p["ID_MODEL_ID"] = idAfter(hardwareId, "PID_");
    p["ID_VENDOR"] = manufacturer;
    p["ID_MODEL"] = description;
    p["DRIVER"] = lower(std::string(service));
    p["STABLE_PATH"] = instanceId;
    // A USB device's instance id ends with its serial number, when it has one; without one the
    // system makes up a path with '&' in it.
    const auto slash = instanceId.rfind('\\');
    const std::string_view last =
        slash == std::string_view::npos ? "" : instanceId.substr(slash + 1);
    if (instanceId.substr(0, 4) == "USB\\" && !last.empty() &&
        last.find('&') == std::string_view::npos) {
        p["ID_SERIAL_SHORT"] = last;
    } else if (const auto plus = instanceId.rfind('+'); plus != std::string_view::npos) {
        // FTDI's own bus: "FTDIBUS\VID_0403+PID_6001+A50285BIA\0000", the serial plus a letter.
        std::string_view serial = instanceId.substr(plus + 1);
        serial = serial.substr(0, serial.find('\\'));
        if (serial.size() > 1) {
            p["ID_SERIAL_SHORT"] = serial.substr(0, serial.size() - 1);
        }
    }
    return p;
}

std::string describeIdentity(const PortIdentity& id) {
    if (id.simulated) {
        return "simulated";
    }
    std::string text = id.manufacturer;
    if (!id.product.empty()) {
        text += (text.empty() ? "" : " ") + id.product;
    }
    const auto add = [&text](const std::string& part) {
        if (!part.empty()) {
            text += (text.empty() ? "" : ", ") + part;
        }
    };
    if (id.usb()) {
        add(id.vendorId + ":" + id.productId);
    }
    if (!id.serialNumber.empty()) {
        add("serial " + id.serialNumber);
    }
    add(id.driver);
    return text;
}
