/*
 * Carries out the modem probe on the calling thread: the engine's PacedProbe picks each step, and
 * the loop opens, writes, waits, reads or closes, then reports the outcome before it asks for the
 * next step. The steps share one device handle, and isOpen_ gates reading and writing, so after a
 * refused open both give 0 without touching the device. The result is taken from the engine once
 * it says Done.
 */
#include "serial/find_device.h"

#include "engine/paced_probe.h"
#include "serial/open_error.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

CFindDevice::~CFindDevice() {
    close();
}

// The engine's probe says what to do; this thread does it, sleeping through its waits.
ProbeResult CFindDevice::probe(const std::string& portName, uint32_t baudRate, uint8_t /*byteSize*/,
                               uint8_t stopBits, uint8_t parity) {
    PacedProbe probe(baudRate, stopBits, parity);
    for (auto step = probe.next(); step.what != PacedProbe::Do::Done; step = probe.next()) {
        switch (step.what) {
        case PacedProbe::Do::Open:
            probe.opened(open(portName, step.line.baudRate, step.line.dataBits, step.line.parity,
                              step.line.stopBits, kFlowRts));
            break;
        case PacedProbe::Do::Send: {
            const auto* bytes = reinterpret_cast<const uint8_t*>(step.bytes.data());
            const auto count = static_cast<uint32_t>(step.bytes.size());
            // A partial write counts as not sent: with 5 bytes to send, only a return of 5 reports
            // success.
            probe.sent(write(bytes, count) == static_cast<int>(count));
            break;
        }
        case PacedProbe::Do::Read: {
            std::this_thread::sleep_for(std::chrono::milliseconds(step.waitMs));
            std::array<uint8_t, PacedProbe::kAddressRead> buffer{};
            // read() gives 0 for a closed port or a failed read, never a negative number, so the
            // cast to size_t below cannot wrap.
            const int got = read(buffer.data(), std::min<uint32_t>(step.most, buffer.size()));
            probe.read({reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got)});
            break;
        }
        case PacedProbe::Do::Close:
            close();
            probe.closed();
            break;
        case PacedProbe::Do::Done: break;
        }
    }
    return probe.result();
}

PortError CFindDevice::open(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                            uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
    // Also clears isOpen_, so it stays false when the new open is refused.
    close();
    const std::string name = "\\\\.\\" + portName;
    LineSettings line;
    line.baudRate = baudRate;
    line.dataBits = byteSize;
    line.parity = parity;
    line.stopBits = stopBits;
    line.xonXoff = flowControl == kFlowXonXoff;
    if (PortError refused = openConfigured(device_, name, line, flowControl == kFlowRts);
        !refused.ok()) {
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
    // Too few bytes stay in the queue for a later read.
    if (n < PacedProbe::kLeastRead) {
        return 0;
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
