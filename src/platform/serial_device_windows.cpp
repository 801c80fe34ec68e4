#include "platform/serial_device.h"

#include "platform/system_message_windows.h"

#include "protocol/text.h"

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD kQueueBytes = 4096;
constexpr DWORD kPurgeAll = PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR;

HANDLE win(NativeHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

NativeHandle native(HANDLE handle) {
    return handle == nullptr || handle == INVALID_HANDLE_VALUE
               ? kNoHandle
               : reinterpret_cast<NativeHandle>(handle);
}

// One overlapped operation with everything the system writes into while it is pending: its
// record, its event, the event word of a wait and the bytes of a read or write. It lives on the
// heap, so that one whose cancel never completes (wine, on a port with no hardware behind it)
// can be left to the system instead of being freed under it.
class Operation {
public:
    Operation() { record.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr); }
    ~Operation() {
        if (record.hEvent != nullptr) {
            CloseHandle(record.hEvent);
        }
    }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    bool ready() const { return record.hEvent != nullptr; }

    OVERLAPPED record{};
    DWORD events = 0;
    std::string bytes;
};

using OperationPtr = std::unique_ptr<Operation>;

OperationPtr startOperation() {
    auto operation = std::make_unique<Operation>();
    return operation->ready() ? std::move(operation) : nullptr;
}

// Waits a while for an operation to end; the bytes it moved, or nothing when it has not ended.
std::optional<DWORD> completion(HANDLE port, Operation& operation, DWORD timeoutMs) {
    if (WaitForSingleObject(operation.record.hEvent, timeoutMs) != WAIT_OBJECT_0) {
        return std::nullopt;
    }
    DWORD moved = 0;
    GetOverlappedResult(port, &operation.record, &moved, FALSE);
    return moved;
}

// Ends an operation that is still pending; the bytes it moved before. One that will not end is
// abandoned to the system with its memory (a few bytes, only on a port that has stopped
// working): then nothing, and operation is empty.
std::optional<DWORD> cancel(HANDLE port, OperationPtr& operation) {
    constexpr DWORD kCancelLimitMs = 500;
    CancelIoEx(port, &operation->record);
    const auto moved = completion(port, *operation, kCancelLimitMs);
    if (!moved) {
        (void)operation.release();
    }
    return moved;
}

// Drivers without modem lines (virtual ports) refuse the request; that is not an error.
bool lineRequest(HANDLE port, DWORD function) {
    if (EscapeCommFunction(port, function)) {
        return true;
    }
    const DWORD error = GetLastError();
    return error == ERROR_INVALID_FUNCTION || error == ERROR_NOT_SUPPORTED ||
           error == ERROR_INVALID_PARAMETER;
}

bool validSettings(const LineSettings& s) {
    return s.baudRate > 0 && s.dataBits >= 5 && s.dataBits <= 8 && s.parity <= 2 &&
           (s.stopBits == 0 || s.stopBits == 2);
}

// The port's queues (this also clears its error state); nothing once the port has gone, as an
// unplugged adapter fails every call from then on.
std::optional<COMSTAT> portStatus(HANDLE port) {
    DWORD errors = 0;
    COMSTAT status{};
    return ClearCommError(port, &errors, &status) ? std::optional<COMSTAT>(status) : std::nullopt;
}

int remainingMs(Clock::time_point end) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

} // namespace

WakeEvent::~WakeEvent() {
    release();
}

bool WakeEvent::create() {
    release();
    handle_ = native(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    return valid();
}

void WakeEvent::release() {
    if (valid()) {
        CloseHandle(win(handle_));
        handle_ = kNoHandle;
    }
}

void WakeEvent::signal() {
    if (valid()) {
        SetEvent(win(handle_));
    }
}

void WakeEvent::clear() {
    if (valid()) {
        ResetEvent(win(handle_));
    }
}

SerialDevice::~SerialDevice() {
    close();
}

int SerialDevice::open(const std::string& path) {
    close();
    // No sharing: the system keeps every other opener out while the port is ours.
    const HANDLE port =
        CreateFileW(fromBytes(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        return static_cast<int>(GetLastError());
    }
    SetCommMask(port, 0);
    SetupComm(port, kQueueBytes, kQueueBytes);
    PurgeComm(port, kPurgeAll);
    // Reads return at once with what is waiting; waiting is done by WaitCommEvent instead.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.WriteTotalTimeoutConstant = 1000;
    if (!SetCommTimeouts(port, &timeouts)) {
        const auto error = static_cast<int>(GetLastError());
        CloseHandle(port);
        return error;
    }
    handle_ = native(port);
    return 0;
}

void SerialDevice::close() {
    if (!isOpen()) {
        return;
    }
    const HANDLE port = win(handle_);
    SetCommMask(port, 0); // completes a wait still pending in another thread
    EscapeCommFunction(port, CLRDTR);
    PurgeComm(port, kPurgeAll);
    CloseHandle(port);
    handle_ = kNoHandle;
}

int SerialDevice::configure(const LineSettings& s) {
    if (!validSettings(s)) {
        return ERROR_INVALID_PARAMETER;
    }
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!GetCommState(win(handle_), &dcb)) {
        return static_cast<int>(GetLastError());
    }
    dcb.BaudRate = s.baudRate;
    dcb.ByteSize = s.dataBits;
    dcb.Parity = s.parity == 1 ? ODDPARITY : s.parity == 2 ? EVENPARITY : NOPARITY;
    dcb.StopBits = s.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
    dcb.fBinary = TRUE;
    dcb.fParity = s.checkParity && s.parity != 0 ? TRUE : FALSE;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    // The modem's lines as the window has them: DTR off, RTS on.
    dcb.fDtrControl = DTR_CONTROL_DISABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fDsrSensitivity = FALSE;
    dcb.fTXContinueOnXoff = TRUE;
    dcb.fOutX = s.xonXoff ? TRUE : FALSE;
    dcb.fInX = s.xonXoff ? TRUE : FALSE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    dcb.fErrorChar = FALSE;
    dcb.fNull = FALSE;
    dcb.fAbortOnError = FALSE;
    if (!SetCommState(win(handle_), &dcb)) {
        return static_cast<int>(GetLastError());
    }
    return 0;
}

bool SerialDevice::setModemLines(bool dtr, bool rts) {
    return lineRequest(win(handle_), dtr ? SETDTR : CLRDTR) &&
           lineRequest(win(handle_), rts ? SETRTS : CLRRTS);
}

bool SerialDevice::clearDtr() {
    return lineRequest(win(handle_), CLRDTR);
}

void SerialDevice::purge() {
    PurgeComm(win(handle_), kPurgeAll);
}

size_t SerialDevice::waiting() const {
    const auto status = isOpen() ? portStatus(win(handle_)) : std::nullopt;
    return status ? status->cbInQue : 0;
}

namespace {

enum class Waited { Input, Timeout, Failed };

// One wait for a received character, ended by the port, by wake (when given) or by timeoutMs.
// A failure means little by itself: a change of the event mask ends a pending wait, and wine
// ends some on its own or signals one that has not ended; the caller asks whether the port is
// still there.
Waited waitOnce(HANDLE port, HANDLE wake, DWORD timeoutMs) {
    OperationPtr wait = startOperation();
    if (!wait) {
        return Waited::Failed;
    }
    if (WaitCommEvent(port, &wait->events, &wait->record)) {
        return Waited::Input;
    }
    if (GetLastError() != ERROR_IO_PENDING) {
        return Waited::Failed;
    }
    const HANDLE handles[2] = {wait->record.hEvent, wake};
    const DWORD which = WaitForMultipleObjects(wake != nullptr ? 2 : 1, handles, FALSE, timeoutMs);
    if (which != WAIT_OBJECT_0) {
        cancel(port, wait);
        return Waited::Timeout;
    }
    DWORD unused = 0;
    if (GetOverlappedResult(port, &wait->record, &unused, FALSE)) {
        return Waited::Input;
    }
    cancel(port, wait);
    return Waited::Failed;
}

// Waits for input until end (none: for ever) or wake (when given). The mask is set before the
// look at the queue, so that a byte arriving in between still ends the wait.
SerialDevice::Wait waitForInputUntil(HANDLE port, HANDLE wake,
                                     std::optional<Clock::time_point> end) {
    using Wait = SerialDevice::Wait;
    for (;;) {
        const bool masked = SetCommMask(port, EV_RXCHAR) != 0;
        const auto status = portStatus(port);
        if (!status) {
            return Wait::HungUp;
        }
        if (status->cbInQue > 0) {
            return Wait::Input;
        }
        if (end && remainingMs(*end) == 0) {
            return Wait::Woken;
        }
        const DWORD timeoutMs = end ? static_cast<DWORD>(remainingMs(*end)) : INFINITE;
        const Waited waited = masked ? waitOnce(port, wake, timeoutMs) : Waited::Failed;
        const bool woken = wake != nullptr && WaitForSingleObject(wake, 0) == WAIT_OBJECT_0;
        if (waited == Waited::Timeout || woken) {
            const auto after = portStatus(port);
            return after && after->cbInQue > 0 ? Wait::Input : Wait::Woken;
        }
        if (waited == Waited::Failed) {
            Sleep(1); // no spinning on a wait that keeps failing at once
        }
    }
}

} // namespace

SerialDevice::Wait SerialDevice::waitForInput(const WakeEvent& wake) const {
    return waitForInputUntil(win(handle_), win(wake.handle()), std::nullopt);
}

SerialDevice::Wait SerialDevice::waitForInputFor(int timeoutMs) const {
    return waitForInputUntil(win(handle_), nullptr,
                             Clock::now() + std::chrono::milliseconds(timeoutMs));
}

// FlushFileBuffers would wait for ever on a port whose bytes never leave; the output queue is
// watched instead, for as long as its bytes take at the slowest speed, plus a second.
void SerialDevice::drainOutput() const {
    auto status = isOpen() ? portStatus(win(handle_)) : std::nullopt;
    if (!status) {
        return;
    }
    const auto end = Clock::now() + std::chrono::milliseconds(1000 + status->cbOutQue * 10);
    while (status && status->cbOutQue > 0 && remainingMs(end) > 0) {
        Sleep(1);
        status = portStatus(win(handle_));
    }
}

long SerialDevice::read(uint8_t* buffer, size_t count) {
    constexpr DWORD kReadLimitMs = 1000; // reads return at once with what waits; this is a guard
    const DWORD wanted = static_cast<DWORD>(std::min(count, waiting()));
    if (wanted == 0) {
        return 0;
    }
    OperationPtr read = startOperation();
    if (!read) {
        return -1;
    }
    read->bytes.resize(wanted);
    DWORD got = 0;
    if (!ReadFile(win(handle_), read->bytes.data(), wanted, &got, &read->record)) {
        if (GetLastError() != ERROR_IO_PENDING) {
            return -1;
        }
        auto moved = completion(win(handle_), *read, kReadLimitMs);
        if (!moved) {
            moved = cancel(win(handle_), read);
        }
        if (!moved) {
            return -1; // abandoned: what it read, if anything, is lost with the port
        }
        got = *moved;
    }
    std::copy_n(read->bytes.data(), got, buffer);
    return static_cast<long>(got);
}

size_t SerialDevice::write(const uint8_t* data, size_t count, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t done = 0;
    while (done < count && isOpen()) {
        OperationPtr write = startOperation();
        if (!write) {
            break;
        }
        const size_t chunk = std::min<size_t>(count - done, 1u << 20);
        write->bytes.assign(reinterpret_cast<const char*>(data + done), chunk);
        DWORD sent = 0;
        if (!WriteFile(win(handle_), write->bytes.data(), static_cast<DWORD>(chunk), &sent,
                       &write->record)) {
            if (GetLastError() != ERROR_IO_PENDING) {
                break;
            }
            const auto moved =
                completion(win(handle_), *write, static_cast<DWORD>(remainingMs(end)));
            if (!moved) {
                done += cancel(win(handle_), write).value_or(0);
                break;
            }
            sent = *moved;
        }
        done += sent;
        if (sent == 0 && remainingMs(end) == 0) {
            break;
        }
    }
    return done;
}

std::string describeOpenError(int error, const std::string&) {
    const auto code = static_cast<DWORD>(error);
    const std::string system = systemMessage(code);
    switch (code) {
    case ERROR_ACCESS_DENIED:
        return system + "; this usually means another program has the port open: close it and "
                        "try again";
    case ERROR_SHARING_VIOLATION: return system + "; another program has the port open";
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_DEVICE_NOT_CONNECTED: return system + "; no such port (unplugged?)";
    default: return system;
    }
}
