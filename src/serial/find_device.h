#pragma once
// The window's modem probe on a serial device: the engine's paced probe, carried out on the
// calling thread, which it blocks: about 0.1 s per attempt, about two seconds when nothing
// answers.

#include "platform/serial_device.h"
#include "protocol/modem_probe.h"

#include <cstdint>
#include <string>

class CFindDevice : public ModemProbe {
public:
    static constexpr int kWriteTimeoutMs = 1000;

    // flowControl of open(): 0 none, 1 RTS on, 2 XON/XOFF.
    static constexpr uint8_t kFlowNone = 0;
    static constexpr uint8_t kFlowRts = 1;
    static constexpr uint8_t kFlowXonXoff = 2;

    CFindDevice() = default;
    ~CFindDevice() override;
    CFindDevice(const CFindDevice&) = delete;
    CFindDevice& operator=(const CFindDevice&) = delete;

    ProbeResult probe(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                      uint8_t stopBits, uint8_t parity) override;

    // The steps of probe(): open by name (plain or with the device-namespace prefix), read what
    // waits (never a lone byte), write, close.
    PortError open(const std::string& portName, uint32_t baudRate, uint8_t byteSize, uint8_t parity,
                   uint8_t stopBits, uint8_t flowControl);
    int read(uint8_t* buffer, uint32_t maximum);
    int write(const uint8_t* data, uint32_t count);
    void close();
    bool isOpen() const { return isOpen_; }

private:
    SerialDevice device_;
    bool isOpen_ = false;
};
