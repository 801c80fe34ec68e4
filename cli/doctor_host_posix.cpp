/*
 * Checks whether this host lets the current user work with one serial port, and hands each finding
 * to the emit callback as soon as it is made. checkHost runs its checks in a fixed order: access
 * rights, other users of the device, running services that may take the port, and a lock file left
 * behind. The first two decide the return value; the other two only inform.
 */
#include "cli/doctor_host.h"

#include "cli/json.h"
#include "cli/udev_rule.h"
#include "platform/device_access.h"
#include "platform/device_users.h"
#include "platform/port_lock.h"

#include <unistd.h>

namespace {

// Returns true when access is denied, so true means trouble here, as it does in checkUsers and
// checkHost. access() tests the real user ID, not the effective one.
bool checkAccess(const std::string& device, const DoctorEmit& emit) {
    if (::access(device.c_str(), R_OK | W_OK) == 0) {
        emit({"access", "ok", "this user may open " + device, {}, {}});
        return false;
    }
    emit({"access",
          "fail",
          device_access::deniedReason(device),
          "a new group membership counts from the next login (log out and in, or reboot)",
          {}});
    return true;
}

// Other processes with the device open, and a live lock file. The simulator keeps its own end
// of a pseudo-terminal open: that is no other user.
bool checkUsers(const std::string& device, const PortIdentity& id, const DoctorEmit& emit) {
    bool held = false;
    for (const auto& h : device_users::holders(device)) {
        // If this process has the device open itself, that must not make the port look busy.
        if (h.pid == ::getpid() || (id.simulated && h.name == "vantorell-sim")) {
            continue;
        }
        const std::string pid = std::to_string(h.pid);
        // The JSON part starts with a comma because it continues an object that already has
        // members, e.g. ,"pid":812,"program":"term".
        emit({"users", "fail", "in use by " + h.name + " (process " + pid + ")",
              "close that program, or end it: kill " + pid,
              ",\"pid\":" + pid + ",\"program\":" + jsonString(h.name)});
        held = true;
    }
    const auto lock = port_lock::holder(device);
    if (lock && lock->alive && lock->pid != ::getpid()) {
        // With process number 0 no kill command is offered, since "kill 0" would signal the
        // caller's own process group; the lock file is named instead.
        emit({"users", "fail", port_lock::describe(*lock),
              lock->pid != 0 ? "close that program, or end it: kill " + std::to_string(lock->pid)
                             : "see who wrote " + lock->file,
              ",\"lock_file\":" + jsonString(lock->file)});
        held = true;
    }
    if (!held) {
        emit({"users", "ok", "no other process has it open or locked", {}, {}});
    }
    return held;
}

void checkGrabbers(const PortIdentity& id, const DoctorEmit& emit) {
    const auto running = device_users::runningGrabbers();
    if (running.empty()) {
        emit({"grabbers", "ok", "neither ModemManager nor brltty is running", {}, {}});
        return;
    }
    // Without an ignore line for this port a running service is only worth an "info"; with one,
    // each service gets a "warn" and its own remedy.
    const auto ignore = modemManagerIgnoreLine(id);
    for (const std::string& name : running) {
        const std::string json = ",\"service\":" + jsonString(name);
        if (!ignore) {
            emit({"grabbers",
                  "info",
                  name + " is running; this port is no USB adapter, which it leaves alone",
                  {},
                  json});
        } else if (name == "ModemManager") {
            emit({"grabbers", "warn",
                  "ModemManager is running and would grab this adapter (it opens new serial "
                  "devices and sends them AT commands of its own)",
                  "add this line to /etc/udev/rules.d/60-vantorell.rules, then sudo udevadm "
                  "control --reload and plug the adapter in again: " +
                      *ignore,
                  json + ",\"rule\":" + jsonString(*ignore)});
        } else {
            emit({"grabbers", "warn",
                  name + " is running and may take this adapter for a braille display",
                  "without a braille display: sudo systemctl mask brltty-udev.service "
                  "brltty.service (or remove the brltty package), then plug the adapter in again",
                  json});
        }
    }
}

// A lock whose owner is alive gives no line here, because checkUsers has already looked at it.
void checkStaleLock(const std::string& device, const DoctorEmit& emit) {
    const auto lock = port_lock::holder(device);
    if (!lock) {
        emit({"lock", "ok", "no lock file", {}, {}});
    } else if (!lock->alive) {
        emit({"lock",
              "warn",
              "stale lock file " + lock->file + " (process " + std::to_string(lock->pid) +
                  " has ended); it is removed on the next open",
              {},
              ",\"lock_file\":" + jsonString(lock->file)});
    }
}

} // namespace

bool checkHost(const std::string& device, const PortIdentity& id, const DoctorEmit& emit) {
    // Both results are stored before they are combined, so a denied port still gets the remaining
    // checks.
    const bool denied = checkAccess(device, emit);
    const bool held = checkUsers(device, id, emit);
    checkGrabbers(id, emit);
    checkStaleLock(device, emit);
    return denied || held;
}
