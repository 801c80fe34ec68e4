/*
 * Opens and configures a serial device in one step and turns errno values into a PortError:
 * openConfigured() uses openError() when the open fails and lineError() when the settings after it
 * fail.
 */
#include "serial/open_error.h"

#include "platform/device_access.h"
#include "platform/device_map.h"
#include "platform/serial_device.h"

#include <cerrno>
#include <cstring>

PortError openError(const std::string& device, int error) {
    if (device.empty()) {
        return {PortErrorKind::NoSuchPort, {}, "no device has this name"};
    }
    return {device_access::openErrorKind(error), device, describeOpenError(error, device)};
}

PortError lineError(const std::string& device, int error) {
    if (error == ENOTTY) {
        return {PortErrorKind::CannotConfigure, device, kNotSerial};
    }
    return {PortErrorKind::CannotConfigure, device,
            std::string("line settings refused: ") + std::strerror(error)};
}

PortError openConfigured(SerialDevice& device, const std::string& name, const LineSettings& line,
                         bool rts) {
    const auto path = device_map::devicePath(name);
    // A name without a device becomes ENOENT with an empty path, which openError() reports as
    // NoSuchPort.
    const int error = path ? device.open(*path) : ENOENT;
    if (error != 0) {
        return openError(path.value_or(""), error);
    }
    device.purge();
    const int lineFailure = device.configure(line);
    if (lineFailure != 0 || !device.setModemLines(false, rts)) {
        // Built before close(), which may overwrite errno, the only source of the reason when
        // setModemLines() failed.
        PortError refused = lineError(*path, lineFailure != 0 ? lineFailure : errno);
        device.close();
        return refused;
    }
    return {};
}
