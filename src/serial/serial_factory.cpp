#include "serial/serial_factory.h"

#include <array>
#include <atomic>

namespace {

// Stand-in until the termios port lands: every port is reported as not openable.
class UnavailablePort : public ModemPort {
public:
    void setParameters(uint8_t, uint32_t, uint8_t, uint8_t, uint8_t) override {}
    int prepare() override { return 1; }
    int open() override { return 0; }
    void setOwner(PortListener*) override {}
    int write(const uint8_t*, uint32_t) override { return 0; }
    int close() override { return 1; }
    bool isOpen() const override { return false; }
    uint32_t ringWriteIndex() const override { return 0; }
    uint8_t ringByte(uint32_t) const override { return 0; }
};

class UnavailableProbe : public ModemProbe {
public:
    int probe(const std::string&, uint32_t, uint8_t, uint8_t, uint8_t) override {
        return kCannotOpen;
    }
};

} // namespace

std::unique_ptr<ModemPort> makeSerialPort() {
    return std::make_unique<UnavailablePort>();
}

std::unique_ptr<ModemProbe> makeModemProbe() {
    return std::make_unique<UnavailableProbe>();
}
