/*
 * Opens a serial device by port name, then carries the engine's writes and setting changes and the
 * poll loop's bounded reads. open() is openDevice() followed by reconfigure(), while a probe calls
 * openDevice() alone and sets the line later. The list of refused speeds is shared by all lines of
 * the process, which may open in different threads, so a mutex guards it.
 */
#include "station/serial_line.h"

#include "platform/device_map.h"
#include "platform/port_lookup.h"

#include <algorithm>
#include <cerrno>
#include <mutex>

namespace {

std::mutex gRefusedMutex;
std::vector<uint32_t> gRefused;

bool refused(uint32_t rate) {
    const std::lock_guard lock(gRefusedMutex);
    return std::find(gRefused.begin(), gRefused.end(), rate) != gRefused.end();
}

} // namespace

namespace {

// A COM name the ports folder might have held is missing: say when the folder was passed over.
std::string noSuchPort(const std::string& port) {
    std::string text = port + ": no such port";
    const std::string distrust = device_map::portsFolderDistrust();
    if (!distrust.empty()) {
        text += " (" + distrust + ")";
    }
    return text + "; `vantorell-cli ports` lists the COM names";
}

} // namespace

void SerialLine::refuseSpeeds(std::vector<uint32_t> rates) {
    const std::lock_guard lock(gRefusedMutex);
    gRefused = std::move(rates);
}

std::string SerialLine::openDevice(const std::string& port) {
    port_ = port;
    openError_ = 0;
    const PortLookup found = lookUpPort(port);
    path_ = found.device;
    if (path_.empty()) {
        // A COM number gets the message that points to the list of names; anything else keeps the
        // lookup's own error.
        return device_map::comNumber(port) ? noSuchPort(port) : found.error;
    }
    if (const int error = device_.open(path_); error != 0) {
        openError_ = error;
        return port + " (" + path_ + "): cannot be opened: " + describeOpenError(error, path_);
    }
    return {};
}

std::string SerialLine::open(const std::string& port, const LineSettings& settings) {
    if (auto error = openDevice(port); !error.empty()) {
        return error;
    }
    // Set first because reconfigure() falls back on settings_ after a refusal, and the values of
    // an earlier open should not come back here.
    settings_ = settings;
    if (auto refusal = reconfigure(settings); !refusal.empty()) {
        device_.close();
        return port + " (" + path_ + "): " + refusal;
    }
    return {};
}

std::string SerialLine::reconfigure(const LineSettings& settings) {
    // A speed on the refused list fails with EINVAL without reaching the device.
    const int error = refused(settings.baudRate) ? EINVAL : device_.configure(settings);
    if (error != 0) {
        // settings_ still holds the previous values here, so this puts the device back to them.
        device_.configure(settings_);
        return "cannot take " + describeLine(settings) + ": " + describeOpenError(error);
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
    // A closed device reads as a lost line, which ends the caller's poll loop.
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
