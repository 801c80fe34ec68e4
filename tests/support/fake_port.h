#pragma once
// A ModemPort for tests: records every line written and lets the test put received bytes into
// the ring, as the reader thread of a real port would.

#include "protocol/modem_port.h"

#include <array>
#include <atomic>
#include <string>
#include <string_view>
#include <vector>

class FakePort : public ModemPort {
public:
    void setParameters(uint8_t number, uint32_t baud, uint8_t dataBits, uint8_t stopCode,
                       uint8_t parityCode) override {
        portNumber = number;
        baudRate = baud;
        byteSize = dataBits;
        stopBits = stopCode;
        parity = parityCode;
    }
    PortError prepare() override { return prepareError; }
    PortError open() override {
        open_ = openError.ok();
        return openError;
    }
    void setOwner(PortListener* owner) override { owner_ = owner; }
    int write(const uint8_t* data, uint32_t count) override {
        if (!open_) {
            return 0;
        }
        writes.emplace_back(reinterpret_cast<const char*>(data), count);
        return 1;
    }
    int close() override {
        open_ = false;
        return 1;
    }
    bool isOpen() const override { return open_; }
    uint32_t ringWriteIndex() const override { return writeIndex_.load(std::memory_order_acquire); }
    uint8_t ringByte(uint32_t index) const override { return ring_[index % kRingSize]; }

    // Stores bytes in the ring without notifying (as before setOwner).
    void store(std::string_view bytes) {
        uint32_t w = writeIndex_.load(std::memory_order_relaxed);
        for (char c : bytes) {
            ring_[w] = static_cast<uint8_t>(c);
            w = (w + 1) % kRingSize;
        }
        writeIndex_.store(w, std::memory_order_release);
    }
    // Stores bytes and notifies the owner once, as one chunk.
    void receive(std::string_view bytes) {
        store(bytes);
        if (owner_ != nullptr) {
            owner_->portDataArrived();
        }
    }

    std::vector<std::string> writes;
    PortError prepareError;
    PortError openError;
    uint8_t portNumber = 0;
    uint32_t baudRate = 0;
    uint8_t byteSize = 0;
    uint8_t stopBits = 0;
    uint8_t parity = 0;

private:
    std::array<uint8_t, kRingSize> ring_{};
    std::atomic<uint32_t> writeIndex_{0};
    bool open_ = false;
    PortListener* owner_ = nullptr;
};
