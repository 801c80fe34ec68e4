#pragma once
// A failed open as the caller sees it: the kind from the errno, the words from the system and
// from what it shows of the device (its owner and mode, the holder of its lock).

#include "protocol/port_error.h"

#include <string>

// `device` empty: the COM name stands for no device.
PortError openError(const std::string& device, int error);
PortError lineError(const std::string& device, int error);

struct LineSettings;
class SerialDevice;

// Opens the device behind the COM name `name` (nothing open on failure), drops what waits in
// it, and takes `line` with DTR off and RTS as asked.
PortError openConfigured(SerialDevice& device, const std::string& name, const LineSettings& line,
                         bool rts);

// The text of a line error for a device that takes no line settings at all.
inline constexpr const char* kNotSerial = "not a serial device";
