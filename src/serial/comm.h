#pragma once
// One open COM port with its reader thread and receive ring.
//
// How it works: open() resolves "COM<n>" through device_map, opens the device exclusively,
// sets the line and starts a reader thread. The thread sleeps in poll() until bytes arrive,
// reads them in chunks of at most kChunkSize (half the ring, so a consumer comparing its read
// position with the write index always sees a chunk), stores each chunk in the ring, publishes
// the write index (release) and hands the chunk over: it posts a call to the thread that
// created the port (the user-interface thread) and waits until the owner's portDataArrived()
// has returned. The owner is therefore never called while the ring is being written.
//
// close() may run while the reader waits for that hand-over, even from inside the owner's
// handler: it cancels the wait, wakes the poll, and joins the thread before it releases the
// device; a hand-over still queued then finds nothing pending and calls nobody. If the
// device goes away (unplugged: POLLHUP/EIO), the thread stops reading, tells the owner
// (portLineLost, on the owner's thread) and ends; the port stays "open" until the owner closes
// it as usual. The destructor closes, so the object never
// outlives its thread.

#include "platform/serial_device.h"
#include "protocol/modem_port.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CommCourier;

class CComm : public ModemPort {
public:
    static constexpr uint32_t kChunkSize = kRingSize / 2;
    static constexpr int kWriteTimeoutMs = 1000;

    CComm();
    ~CComm() override;
    CComm(const CComm&) = delete;
    CComm& operator=(const CComm&) = delete;

    void setParameters(uint8_t portNumber, uint32_t baudRate, uint8_t byteSize, uint8_t stopBits,
                       uint8_t parity) override;
    PortError prepare() override;
    PortError open() override;
    void setOwner(PortListener* owner) override;
    // Called by the reader thread: what waits in the input queue, at most `maximum` bytes.
    int read(uint8_t* buffer, uint32_t maximum);
    int write(const uint8_t* data, uint32_t count) override;
    int close() override;
    bool isOpen() const override { return open_; }

    uint32_t ringWriteIndex() const override { return writeIndex_.load(std::memory_order_acquire); }
    uint8_t ringByte(uint32_t index) const override {
        return ring_[index % kRingSize].load(std::memory_order_relaxed);
    }

    // True once the device went away while open; the reader has stopped.
    bool lineLost() const { return lineLost_.load(std::memory_order_acquire); }

    // "COM9" up to 9, "\\.\COM10" from 10 on.
    static std::string deviceName(uint8_t portNumber);

private:
    friend class CommCourier;
    void readerLoop();
    void store(const uint8_t* bytes, uint32_t count);
    bool handOver();
    void deliver();
    void reportLineLost();
    void deliverLineLost(uint64_t generation);
    void stopReader();

    uint8_t portNumber_ = 0;
    uint8_t byteSize_ = 0;
    uint8_t parity_ = 0;
    uint8_t stopBits_ = 0;
    uint32_t baudRate_ = 0;

    SerialDevice device_;
    WakeEvent wake_;
    std::thread reader_;
    bool open_ = false;
    PortListener* owner_ = nullptr;
    std::atomic<bool> lineLost_{false};

    std::atomic<uint32_t> writeIndex_{0};
    std::array<std::atomic<uint8_t>, kRingSize> ring_{};

    // Hand-over between the reader and the user-interface thread.
    std::mutex mutex_;
    std::condition_variable handedOver_;
    uint64_t generation_ = 0;
    bool pending_ = false;
    bool stop_ = false;
    std::unique_ptr<CommCourier> courier_;
};
