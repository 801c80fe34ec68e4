#include "serial/find_device.h"

#include "platform/device_map.h"
#include "protocol/baud.h"
#include "serial/open_error.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace {

constexpr uint8_t kEcho[] = {'A', 'T', '\r'};

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CFindDevice::~CFindDevice() {
    close();
}

ProbeResult CFindDevice::probe(const std::string& portName, uint32_t baudRate, uint8_t /*byteSize*/,
                               uint8_t stopBits, uint8_t parity) {
    reply_.fill(0);
    PortError error;
    switch (attempt(portName, baudRate, stopBits, parity, error)) {
    case Attempt::CannotOpen: return ProbeResult(kCannotOpen, std::move(error));
    case Attempt::Answered: return ProbeResult(kFoundAtRequested);
    case Attempt::Silent: break;
    }
    for (int i = 0; i < static_cast<int>(kProbeRates.size()); ++i) {
        switch (attempt(portName, kProbeRates[i], stopBits, parity, error)) {
        case Attempt::CannotOpen: return ProbeResult(kCannotOpen, std::move(error));
        case Attempt::Answered: return ProbeResult(probeResultForRateIndex(i));
        case Attempt::Silent: break;
        }
    }
    return ProbeResult(kNotFound);
}

// The modem echoes what it receives, so "AT" back means it listens at this speed.
CFindDevice::Attempt CFindDevice::attempt(const std::string& portName, uint32_t baudRate,
                                          uint8_t stopBits, uint8_t parity, PortError& error) {
    error = open(portName, baudRate, 8, parity, stopBits, kFlowRts);
    if (!error.ok()) {
        return Attempt::CannotOpen;
    }
    int got = 0;
    if (write(kEcho, sizeof kEcho) == static_cast<int>(sizeof kEcho)) {
        sleepMs(kSettleMs);
        got = read(reply_.data(), kReplyRead);
        for (int retry = 0; got == 0 && retry < kRetries; ++retry) {
            sleepMs(kRetryMs);
            got = read(reply_.data(), kReplyRead);
        }
    }
    close();
    const bool echoed = got >= 2 && reply_[0] == 'A' && reply_[1] == 'T';
    return echoed ? Attempt::Answered : Attempt::Silent;
}

PortError CFindDevice::open(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                            uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
    close();
    const std::string name = "\\\\.\\" + portName;
    const auto path = device_map::devicePath(name);
    const int error = path ? device_.open(*path) : ENOENT;
    if (error != 0) {
        return openError(path.value_or(""), error);
    }
    device_.purge();
    LineSettings line;
    line.baudRate = baudRate;
    line.dataBits = byteSize;
    line.parity = parity;
    line.stopBits = stopBits;
    line.xonXoff = flowControl == kFlowXonXoff;
    const int lineFailure = device_.configure(line);
    if (lineFailure != 0 || !device_.setModemLines(false, flowControl == kFlowRts)) {
        PortError refused = lineError(*path, lineFailure != 0 ? lineFailure : errno);
        device_.close();
        return refused;
    }
    isOpen_ = true;
    return {};
}

int CFindDevice::read(uint8_t* buffer, uint32_t maximum) {
    if (!isOpen_) {
        return 0;
    }
    const size_t n = std::min<size_t>(maximum, device_.waiting());
    if (n < 2) {
        return 0; // a lone byte stays queued until a second one comes
    }
    const long got = device_.read(buffer, n);
    return got > 0 ? static_cast<int>(got) : 0;
}

int CFindDevice::write(const uint8_t* data, uint32_t count) {
    if (!isOpen_) {
        return 0;
    }
    return static_cast<int>(device_.write(data, count, kWriteTimeoutMs));
}

void CFindDevice::close() {
    isOpen_ = false;
    device_.close();
}
