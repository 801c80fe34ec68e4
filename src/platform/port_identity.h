#pragma once
// Who made the adapter behind a serial device, and a name for it that stays the same whichever
// socket it is plugged into: USB vendor and product ids, manufacturer, product, serial number,
// the driver, and a stable path (a /dev/serial/by-id link; on Windows the device instance id).
//
// The system's device database (libudev; SetupAPI on Windows) gives a device's properties; pure
// functions turn them into an identity, so that every kind of adapter is tested from a table.

#include <map>
#include <string>
#include <string_view>
#include <vector>

struct PortIdentity {
    std::string vendorId; // four lower-case hexadecimal digits ("0403"); empty: not USB
    std::string productId;
    std::string manufacturer;
    std::string product;
    std::string serialNumber;
    std::string driver;     // ftdi_sio, cp210x, ch341, pl2303, cdc_acm ...
    std::string stablePath; // /dev/serial/by-id/...; on Windows the device instance id
    bool simulated = false; // a pseudo-terminal, as the simulated modem's

    bool usb() const { return !vendorId.empty(); }
    bool known() const { return usb() || simulated || !driver.empty() || !stablePath.empty(); }
};

// Properties under the device database's names: ID_VENDOR_ID, ID_MODEL_ID, ID_VENDOR,
// ID_MODEL, ID_SERIAL_SHORT, ID_USB_DRIVER, DEVLINKS (links separated by blanks), DEVNAME.
using DeviceProperties = std::map<std::string, std::string>;
PortIdentity identityFromProperties(const DeviceProperties& properties);

// The same properties from what Windows keeps of a port: its hardware id
// ("USB\VID_0403&PID_6001&REV_0600"), device instance id, manufacturer, description and
// service (the driver).
DeviceProperties propertiesFromWindows(std::string_view hardwareId, std::string_view instanceId,
                                       std::string_view manufacturer, std::string_view description,
                                       std::string_view service);

// The identity of a device ("/dev/ttyUSB0", "\\.\COM7"); unknown() when the system says nothing.
PortIdentity identifyDevice(const std::string& devicePath);

// "FTDI FT232R USB UART, 0403:6001, serial A50285BI, ftdi_sio"; "simulated"; "" when unknown.
std::string describeIdentity(const PortIdentity& id);
