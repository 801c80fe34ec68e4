#include "serial/comm.h"

#include "platform/device_map.h"
#include "platform/thread_name.h"
#include "serial/open_error.h"

#include <QMetaObject>
#include <QObject>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

// Lives on the thread that created the port and runs the hand-overs there.
class CommCourier : public QObject {
    Q_OBJECT
public:
    explicit CommCourier(CComm& comm) : comm_(comm) {}
public slots:
    void deliver() { comm_.deliver(); }

private:
    CComm& comm_;
};

CComm::CComm() : courier_(std::make_unique<CommCourier>(*this)) {}

CComm::~CComm() {
    close();
}

std::string CComm::deviceName(uint8_t portNumber) {
    const std::string plain = "COM" + std::to_string(portNumber);
    return portNumber <= 9 ? plain : "\\\\.\\" + plain;
}

void CComm::setParameters(uint8_t portNumber, uint32_t baudRate, uint8_t byteSize, uint8_t stopBits,
                          uint8_t parity) {
    portNumber_ = portNumber;
    baudRate_ = baudRate;
    byteSize_ = byteSize;
    stopBits_ = stopBits;
    parity_ = parity;
}

PortError CComm::prepare() {
    if (open_) {
        return {}; // the reader waits on the events it has; replacing them would strand it
    }
    if (!wake_.create()) {
        return {PortErrorKind::NoEvents, {}, std::strerror(errno)};
    }
    return {};
}

PortError CComm::open() {
    const std::string name = deviceName(portNumber_);
    if (open_) {
        // The device is ours already and not shared, as a second exclusive open would find.
        return {PortErrorKind::Busy, name, "already open by this port"};
    }
    if (!wake_.valid()) {
        if (PortError error = prepare(); !error.ok()) {
            return error;
        }
    }
    LineSettings line;
    line.baudRate = baudRate_;
    line.dataBits = byteSize_;
    line.parity = parity_;
    line.stopBits = stopBits_;
    line.checkParity = true;
    if (PortError refused = openConfigured(device_, name, line, true); !refused.ok()) {
        return refused;
    }

    {
        const std::lock_guard lock(mutex_);
        ++generation_;
        stop_ = false;
        pending_ = false;
    }
    lineLost_.store(false, std::memory_order_release);
    wake_.clear();
    try {
        reader_ = std::thread(&CComm::readerLoop, this);
    } catch (const std::system_error& failure) {
        device_.close();
        return {PortErrorKind::ThreadFailed, device_map::devicePath(name).value_or(name),
                failure.what()};
    }
    open_ = true;
    return {};
}

void CComm::setOwner(PortListener* owner) {
    owner_ = owner;
}

int CComm::read(uint8_t* buffer, uint32_t maximum) {
    const size_t n = std::min<size_t>(maximum, device_.waiting());
    if (n == 0) {
        return 0;
    }
    const long got = device_.read(buffer, n);
    return got > 0 ? static_cast<int>(got) : 0;
}

int CComm::write(const uint8_t* data, uint32_t count) {
    if (!open_) {
        return 0;
    }
    device_.write(data, count, kWriteTimeoutMs);
    return 1;
}

int CComm::close() {
    if (open_) {
        open_ = false;
        stopReader();
        device_.clearDtr();
        device_.purge();
        device_.close();
    }
    wake_.release();
    return 1;
}

void CComm::stopReader() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        ++generation_;
        handedOver_.notify_all();
    }
    wake_.signal();
    if (reader_.joinable()) {
        reader_.join();
    }
}

void CComm::readerLoop() {
    nameThisThread("comm-reader");
    std::array<uint8_t, kChunkSize> chunk{};
    for (;;) {
        const SerialDevice::Wait wait = device_.waitForInput(wake_);
        if (wait == SerialDevice::Wait::Woken) {
            return;
        }
        for (;;) {
            const int n = read(chunk.data(), kChunkSize);
            if (n == 0) {
                break;
            }
            store(chunk.data(), static_cast<uint32_t>(n));
            if (!handOver()) {
                return;
            }
        }
        if (wait == SerialDevice::Wait::HungUp) {
            // Gone for good: poll would report it at once, forever. Stop until closed.
            lineLost_.store(true, std::memory_order_release);
            reportLineLost();
            return;
        }
    }
}

void CComm::store(const uint8_t* bytes, uint32_t count) {
    uint32_t w = writeIndex_.load(std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
        ring_[w].store(bytes[i], std::memory_order_relaxed);
        w = (w + 1) % kRingSize;
    }
    writeIndex_.store(w, std::memory_order_release);
}

// Reader thread: lets the owner drain the chunk on its own thread and waits until it has,
// unless close() cancels the wait.
bool CComm::handOver() {
    std::unique_lock lock(mutex_);
    if (stop_) {
        return false;
    }
    pending_ = true;
    lock.unlock();
    // Only the method travels through the event queue; what to deliver is read under the
    // mutex, so a hand-over queued before a close (or a reopen) finds nothing of its own.
    QMetaObject::invokeMethod(courier_.get(), "deliver", Qt::QueuedConnection);
    lock.lock();
    handedOver_.wait(lock, [this] { return !pending_ || stop_; });
    return !stop_;
}

void CComm::deliver() {
    uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        if (!pending_ || stop_) {
            return;
        }
        generation = generation_;
    }
    if (owner_ != nullptr) {
        owner_->portDataArrived();
    }
    const std::lock_guard lock(mutex_);
    if (generation == generation_) {
        pending_ = false;
        handedOver_.notify_all();
    }
}

// Reader thread: the notice travels like a hand-over but nobody waits for it. A notice that
// finds the port closed (or opened again) since is stale and calls nobody.
void CComm::reportLineLost() {
    uint64_t generation = 0;
    {
        const std::lock_guard lock(mutex_);
        if (stop_) {
            return;
        }
        generation = generation_;
    }
    QMetaObject::invokeMethod(
        courier_.get(), [this, generation] { deliverLineLost(generation); }, Qt::QueuedConnection);
}

void CComm::deliverLineLost(uint64_t generation) {
    {
        const std::lock_guard lock(mutex_);
        if (stop_ || generation != generation_) {
            return;
        }
    }
    if (open_ && owner_ != nullptr) {
        owner_->portLineLost(*this);
    }
}

#include "comm.moc"
