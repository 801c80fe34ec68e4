#pragma once
// One serial device opened by path. Each system has its own file for it.
//
// On Linux, termios and poll. Opening is exclusive three times over: the shared lock file that
// other serial programs honour (platform/port_lock.h), an advisory flock, which holds even
// against root and against a second opener in this process (the probe while a port is open), and
// TIOCEXCL, which keeps other programs out. The descriptor is non-blocking; waiting is done with
// poll, which a WakeEvent interrupts so that another thread can stop a waiting reader. Modem-line
// ioctls that fail with ENOTTY or EINVAL (ptys, some adapters) mean the line has no such signals;
// that is not an error.
//
// On Windows, the Win32 serial functions with overlapped I/O: the system opens a port for one
// program at a time. Error numbers there are the system's (GetLastError), not errno values.

#include "protocol/line_settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

// A descriptor (Linux) or a handle (Windows) as one integer, so that the header is the same.
using NativeHandle = std::intptr_t;
inline constexpr NativeHandle kNoHandle = -1;

// An event (an eventfd on Linux) that makes a waiting SerialDevice::waitForInput return.
class WakeEvent {
public:
    WakeEvent() = default;
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool create();
    void release();
    bool valid() const { return handle_ != kNoHandle; }
    void signal();
    void clear();
    NativeHandle handle() const { return handle_; }

private:
    NativeHandle handle_ = kNoHandle;
};

class SerialDevice {
public:
    enum class Wait { Input, Woken, HungUp };

    SerialDevice() = default;
    ~SerialDevice();
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // 0, or the system's error number (EBUSY on Linux when another opener holds the device or
    // a live lock file names it).
    int open(const std::string& path);
    void close();
    bool isOpen() const { return handle_ != kNoHandle; }

    // 0, or an error number (EINVAL on Linux for settings the line cannot take).
    int configure(const LineSettings& settings);
    // False only when the driver has the lines and refuses.
    bool setModemLines(bool dtr, bool rts);
    bool clearDtr();
    // Discards what waits in both directions.
    void purge();

    // Bytes waiting in the input queue.
    size_t waiting() const;
    // Blocks until input, a wake-up or a hang-up (the device went away).
    Wait waitForInput(const WakeEvent& wake) const;
    // Waits at most timeoutMs for input: Input, Woken when the time passed, HungUp.
    Wait waitForInputFor(int timeoutMs) const;
    // Blocks until every written byte has gone out.
    void drainOutput() const;
    // Bytes read, 0 when none, -1 on an error.
    long read(uint8_t* buffer, size_t count);
    // Bytes written before all went out, an error, or timeoutMs passed.
    size_t write(const uint8_t* data, size_t count, int timeoutMs);

private:
    NativeHandle handle_ = kNoHandle;
    std::string lockFile_; // held while open; empty where no lock is made
};

// What a failed open of `device` means to a user, for stderr or a status line. With the device
// named, the words come from what the system shows of it: who may open it, who holds its lock.
std::string describeOpenError(int error, const std::string& device = {});
