#pragma once
// The narrow view a page has of one serial port: open it with line parameters, write command
// lines, and read the receive ring that the port's reader fills. The production side is CComm;
// tests wire a port double to the simulated modem.
//
// The ring has no read index of its own: each consumer keeps one and reads the bytes from it up
// to, not including, ringWriteIndex(). The writer stores a byte before it advances the index
// (release); ringWriteIndex() loads with acquire, so the bytes it covers are visible.

#include "protocol/byte_pipe.h"
#include "protocol/port_error.h"

#include <cstdint>

class ModemPort;

class PortListener {
public:
    virtual ~PortListener() = default;
    // Called on the user-interface thread after new bytes were stored in the ring. Carries no
    // count: the listener drains up to the write index.
    virtual void portDataArrived() = 0;
    // Called on the user-interface thread once the device behind the open `port` went away
    // (unplugged, hung up). The port stays open until its owner closes it.
    virtual void portLineLost(ModemPort& /*port*/) {}
};

class ModemPort : public BytePipe {
public:
    static constexpr uint32_t kRingSize = 1024;

    virtual ~ModemPort() = default;

    // Stop-bit code 0 one, 1 one and a half, 2 two; parity code 0 none, 1 odd, 2 even.
    virtual void setParameters(uint8_t portNumber, uint32_t baudRate, uint8_t byteSize,
                               uint8_t stopBits, uint8_t parity) = 0;
    // Both say what went wrong and show nothing; the caller tells the user.
    virtual PortError prepare() = 0;
    virtual PortError open() = 0;
    virtual void setOwner(PortListener* owner) = 0;
    // 1 when the port is open (whether or not every byte went out), 0 when it is not.
    int write(const uint8_t* data, uint32_t count) override = 0;
    virtual int close() = 0;
    virtual bool isOpen() const = 0;

    virtual uint32_t ringWriteIndex() const = 0;
    virtual uint8_t ringByte(uint32_t index) const = 0;
};
