#pragma once
// Why a serial port could not be opened. The port and the probe say nothing to the user: they
// return the kind, which decides what a page shows, and the operating system's own words, which
// a page passes on to stderr or a status line.

#include <string>

enum class PortErrorKind {
    None,
    NoEvents,        // the port's wake-up event could not be made
    NoSuchPort,      // no device has this COM name
    NoSuchDevice,    // the name stands for a device that is not there (unplugged)
    Busy,            // another program, or another port of this one, has the device
    AccessDenied,    // not allowed to open the device
    CannotOpen,      // any other refusal of the open
    CannotConfigure, // the driver refused the line settings
    ThreadFailed,    // the reader thread could not be started
};

struct PortError {
    PortErrorKind kind = PortErrorKind::None;
    std::string device; // what the COM name stands for, when known
    std::string text;   // the operating system's words

    bool ok() const { return kind == PortErrorKind::None; }
};
