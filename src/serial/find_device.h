#pragma once
// The modem probe: before a page opens its port, check that a modem answers "AT" on it at the
// chosen speed, or find the speed at which it does. A modem answers with its echo, or with
// "OK" when its echo is off; one with echo and result codes both off says nothing to "AT", so
// when no speed answered, a second pass asks for its address instead. Blocks the calling
// thread: about 0.1 s per attempt, about two seconds when nothing answers.

#include "platform/serial_device.h"
#include "protocol/modem_probe.h"

#include <cstdint>
#include <optional>
#include <string>

class CFindDevice : public ModemProbe {
public:
    static constexpr int kSettleMs = 50;
    static constexpr int kRetryMs = 10;
    static constexpr int kRetries = 5;
    static constexpr uint32_t kReplyRead = 10;
    // Room for an address line with the line ends around it.
    static constexpr uint32_t kAddressRead = 24;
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
    enum class Attempt { Answered, Silent, CannotOpen };
    enum class Ask { Attention, Address };
    // The requested speed, then the rates; nullopt when no attempt was answered.
    std::optional<ProbeResult> pass(Ask ask, const std::string& portName, uint32_t baudRate,
                                    uint8_t stopBits, uint8_t parity);
    Attempt attempt(Ask ask, const std::string& portName, uint32_t baudRate, uint8_t stopBits,
                    uint8_t parity, PortError& error);
    std::string exchange(Ask ask);

    SerialDevice device_;
    bool isOpen_ = false;
};
