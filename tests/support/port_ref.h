#pragma once
// Hands a page a port the test keeps: every call goes to the referenced port.

#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"

class PortRef : public ModemPort {
public:
    explicit PortRef(ModemPort& port) : port_(port) {}
    void setParameters(uint8_t number, uint32_t baud, uint8_t dataBits, uint8_t stopCode,
                       uint8_t parityCode) override {
        port_.setParameters(number, baud, dataBits, stopCode, parityCode);
    }
    PortError prepare() override { return port_.prepare(); }
    PortError open() override { return port_.open(); }
    void setOwner(PortListener* owner) override { port_.setOwner(owner); }
    int write(const uint8_t* data, uint32_t count) override { return port_.write(data, count); }
    int close() override { return port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    uint32_t ringWriteIndex() const override { return port_.ringWriteIndex(); }
    uint8_t ringByte(uint32_t index) const override { return port_.ringByte(index); }

private:
    ModemPort& port_;
};

// A probe that always finds the modem at the requested speed.
class AnsweringProbe : public ModemProbe {
public:
    ProbeResult probe(const std::string&, uint32_t, uint8_t, uint8_t, uint8_t) override {
        return ProbeResult(kFoundAtRequested);
    }
};
