/*
 * Opens a serial port by name and remembers the settings to fall back to when a change is refused.
 * Opening turns the name into a device path, opens the device and then configures it through the
 * same step as a later change. Errors come back as text, and an empty string means success.
 * Reading or writing while the device is closed returns at once.
 */
#include "cli/serial_line.h"

#include "platform/device_map.h"

std::string resolvePort(const std::string& port) {
    if (!port.empty() && port.front() == '/') {
        return port;
    }
    return device_map::devicePath(port).value_or("");
}

namespace {

// A COM name the ports folder might have held is missing: say when the folder was passed over.
std::string noSuchPort(const std::string& port) {
    std::string text = port + ": no such port";
    const std::string distrust = device_map::portsFolderDistrust();
    if (!distrust.empty() && device_map::comNumber(port)) {
        text += " (" + distrust + ")";
    }
    return text + "; `vantorell-cli ports` lists the COM names";
}

} // namespace

std::string SerialLine::open(const std::string& port, const LineSettings& settings) {
    port_ = port;
    path_ = resolvePort(port);
    if (path_.empty()) {
        return noSuchPort(port);
    }
    if (const int error = device_.open(path_); error != 0) {
        return port + " (" + path_ + "): cannot be opened: " + describeOpenError(error, path_);
    }
    // Set before the call, because reconfigure() falls back to settings_ on a refusal and must not
    // find values left by an earlier open here.
    settings_ = settings;
    auto refused = reconfigure(settings);
    if (!refused.empty()) {
        device_.close();
    }
    return refused;
}

std::string SerialLine::reconfigure(const LineSettings& settings) {
    if (const int error = device_.configure(settings); error != 0) {
        // Tries to put back the settings held before. Its own result is dropped, so the text still
        // tells why the new ones were refused.
        device_.configure(settings_);
        return port_ + " (" + path_ + "): cannot take " + std::to_string(settings.baudRate) +
               " bit/s: " + describeOpenError(error);
    }
    settings_ = settings;
    return {};
}

int SerialLine::write(const uint8_t* data, uint32_t count) {
    if (!device_.isOpen()) {
        return 0;
    }
    constexpr int kWriteLimitMs = 1000;
    device_.write(data, count, kWriteLimitMs);
    return 1;
}

long SerialLine::read(uint8_t* buffer, size_t size, int timeoutMs) {
    if (!device_.isOpen()) {
        return -1;
    }
    switch (device_.waitForInputFor(timeoutMs)) {
    case SerialDevice::Wait::Woken: return 0;
    case SerialDevice::Wait::HungUp: return -1;
    case SerialDevice::Wait::Input: break;
    }
    const long n = device_.read(buffer, size);
    return n;
}
