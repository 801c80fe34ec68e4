#include "serial/find_device.h"

#include "engine/probe_rule.h"
#include "platform/device_map.h"
#include "protocol/baud.h"
#include "serial/open_error.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

namespace {

void sleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace

CFindDevice::~CFindDevice() {
    close();
}

ProbeResult CFindDevice::probe(const std::string& portName, uint32_t baudRate, uint8_t /*byteSize*/,
                               uint8_t stopBits, uint8_t parity) {
    for (const Ask ask : {Ask::Attention, Ask::Address}) {
        if (auto result = pass(ask, portName, baudRate, stopBits, parity)) {
            return std::move(*result);
        }
    }
    return ProbeResult(kNotFound);
}

std::optional<ProbeResult> CFindDevice::pass(Ask ask, const std::string& portName,
                                             uint32_t baudRate, uint8_t stopBits, uint8_t parity) {
    PortError error;
    switch (attempt(ask, portName, baudRate, stopBits, parity, error)) {
    case Attempt::CannotOpen: return ProbeResult(kCannotOpen, std::move(error));
    case Attempt::Answered: return ProbeResult(kFoundAtRequested);
    case Attempt::Silent: break;
    }
    for (int i = 0; i < static_cast<int>(kProbeRates.size()); ++i) {
        switch (attempt(ask, portName, kProbeRates[i], stopBits, parity, error)) {
        case Attempt::CannotOpen: return ProbeResult(kCannotOpen, std::move(error));
        case Attempt::Answered: return ProbeResult(probeResultForRateIndex(i));
        case Attempt::Silent: break;
        }
    }
    return std::nullopt;
}

// An answer means the modem listens at this speed.
CFindDevice::Attempt CFindDevice::attempt(Ask ask, const std::string& portName, uint32_t baudRate,
                                          uint8_t stopBits, uint8_t parity, PortError& error) {
    error = open(portName, baudRate, 8, parity, stopBits, kFlowRts);
    if (!error.ok()) {
        return Attempt::CannotOpen;
    }
    const std::string reply = exchange(ask);
    close();
    const ProbeReply heard = ask == Ask::Attention ? attentionReply(reply) : addressReply(reply);
    return heard != ProbeReply::Silent ? Attempt::Answered : Attempt::Silent;
}

// Sends the request and reads for about 100 ms: "AT" until anything came, the address request
// until an address came (it is longer than one read may find).
std::string CFindDevice::exchange(Ask ask) {
    const std::string_view request = ask == Ask::Attention ? kProbeAttention : kProbeAddress;
    const auto* bytes = reinterpret_cast<const uint8_t*>(request.data());
    const auto count = static_cast<uint32_t>(request.size());
    std::string reply;
    if (write(bytes, count) != static_cast<int>(count)) {
        return reply;
    }
    const uint32_t room = ask == Ask::Attention ? kReplyRead : kAddressRead;
    const auto readMore = [&] {
        std::array<uint8_t, kAddressRead> buffer{};
        const int got = read(buffer.data(), room - static_cast<uint32_t>(reply.size()));
        reply.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(got));
    };
    const auto enough = [&] {
        return ask == Ask::Attention
                   ? !reply.empty()
                   : addressReply(reply) == ProbeReply::Address || reply.size() >= room;
    };
    sleepMs(kSettleMs);
    readMore();
    for (int retry = 0; !enough() && retry < kRetries; ++retry) {
        sleepMs(kRetryMs);
        readMore();
    }
    return reply;
}

PortError CFindDevice::open(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                            uint8_t parity, uint8_t stopBits, uint8_t flowControl) {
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
