// Device properties from libudev: the database's when udevd keeps one, else the USB device's own
// attributes from sysfs, which libudev reads without it.

#include "platform/port_identity.h"

#include <libudev.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

namespace {

struct UdevFree {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};
using Udev = std::unique_ptr<udev, UdevFree>;
using UdevDevice = std::unique_ptr<udev_device, UdevFree>;

std::string text(const char* value) {
    return value != nullptr ? value : "";
}

void addAttribute(DeviceProperties& p, udev_device* d, const char* attribute, const char* key) {
    if (auto value = text(udev_device_get_sysattr_value(d, attribute)); !value.empty()) {
        p.emplace(key, value); // the database's own value, when there is one, stays
    }
}

// Without udevd there are no /dev/serial/by-id links either; with it, DEVLINKS names them.
std::string byIdLinkTo(const std::string& device) {
    std::error_code ec;
    const std::filesystem::path folder = "/dev/serial/by-id";
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (std::filesystem::equivalent(entry.path(), device, ec)) {
            return entry.path().string();
        }
    }
    return {};
}

DeviceProperties udevProperties(const std::string& devicePath) {
    DeviceProperties p;
    p["DEVNAME"] = devicePath;
    struct stat st {};
    if (stat(devicePath.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) {
        return p;
    }
    Udev u(udev_new());
    if (!u) {
        return p;
    }
    UdevDevice tty(udev_device_new_from_devnum(u.get(), 'c', st.st_rdev));
    if (!tty) {
        return p;
    }
    udev_list_entry* entry = udev_device_get_properties_list_entry(tty.get());
    for (; entry != nullptr; entry = udev_list_entry_get_next(entry)) {
        p[text(udev_list_entry_get_name(entry))] = text(udev_list_entry_get_value(entry));
    }
    p["DEVNAME"] = devicePath; // as the user named it, not the kernel's name
    // The driver nearest above the tty: the USB interface's (ftdi_sio, cp210x, cdc_acm ...) or
    // the platform's (serial8250), past the serial core's own "port" and "ctrl" layers.
    udev_device* d = udev_device_get_parent(tty.get());
    for (int depth = 0; d != nullptr && depth < 4; ++depth, d = udev_device_get_parent(d)) {
        const std::string driver = text(udev_device_get_driver(d));
        if (!driver.empty() && driver != "port" && driver != "ctrl") {
            p.emplace("DRIVER", driver);
            break;
        }
    }
    // Owned by tty: parents are freed with it.
    if (udev_device* usb =
            udev_device_get_parent_with_subsystem_devtype(tty.get(), "usb", "usb_device")) {
        addAttribute(p, usb, "idVendor", "ID_VENDOR_ID");
        addAttribute(p, usb, "idProduct", "ID_MODEL_ID");
        addAttribute(p, usb, "manufacturer", "USB_MANUFACTURER");
        addAttribute(p, usb, "product", "USB_PRODUCT");
        addAttribute(p, usb, "serial", "USB_SERIAL");
    }
    if (p.find("DEVLINKS") == p.end()) {
        p["STABLE_PATH"] = byIdLinkTo(devicePath);
    }
    return p;
}

} // namespace

PortIdentity identifyDevice(const std::string& devicePath) {
    return identityFromProperties(udevProperties(devicePath));
}
