#pragma once
// Which of the window's device-change messages tell of a serial port arriving or leaving. Kept
// apart from the watcher so that it can be checked without real devices coming and going.

#include <cstdint>

namespace device_notice {

constexpr unsigned kDeviceChangeMessage = 0x0219;
constexpr unsigned kArrival = 0x8000;
constexpr unsigned kRemoveComplete = 0x8004;
// The broadcast header's device types that concern us: a port, or a device interface (of the
// serial-port class, the only one the watcher registers for).
constexpr std::uint32_t kPortType = 3;
constexpr std::uint32_t kInterfaceType = 5;
// Bytes of the header before an interface's class identifier, and of the identifier.
constexpr std::uint32_t kHeaderSize = 12;
constexpr std::uint32_t kClassSize = 16;

// The serial-port interface class as its 16 bytes lie in memory.
extern const unsigned char kPortClass[kClassSize];

// kArrival or kRemoveComplete for a message about a serial port, otherwise 0. `header` is the
// message's broadcast header (may be null); its first field says how many bytes it has.
unsigned portChange(unsigned message, std::uintptr_t event, const void* header);

} // namespace device_notice
