#pragma once
// What the doctor checks about a port before it talks to the modem: the system's side of it.

#include "platform/port_identity.h"
#include "station/doctor.h"

#include <optional>
#include <string>

// Another program with the device open: it may keep the open from succeeding, or read what the
// modem sends before this tool does.
struct OtherHolder {
    std::string who; // "python3 (process 1234)"
    std::string end; // "kill 1234"
};

// Whether this user may open the device, whether another process holds it or its lock, whether
// a service that grabs serial adapters runs, and a stale lock file. Each check is emitted as it
// is made; a failed one means the open is refused. Returns the first other program that has the
// device open, if any.
std::optional<OtherHolder> checkHost(const std::string& device, const PortIdentity& id,
                                     const DoctorEmit& emit);
