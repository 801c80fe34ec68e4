/*
 * Checks the system's side of a port in a fixed order: access rights, other processes with the
 * device open, the lock file's owner, services that grab adapters, and a stale lock. Each check
 * emits its own findings, and the status matters to the caller: "fail" is reserved for what makes
 * the open be refused, while "warn" marks what may only disturb it. Apart from the emitted lines,
 * the one result is the first other program that has the device open.
 */
#include "station/doctor_host.h"

#include "platform/device_access.h"
#include "platform/device_users.h"
#include "platform/host.h"
#include "platform/port_lock.h"
#include "station/udev_rule.h"

namespace {

// Takes the facts by value, so the caller's list stays unchanged and the addition goes only into
// the one finding.
std::vector<DoctorFact> withFact(std::vector<DoctorFact> facts, DoctorFact more) {
    facts.push_back(std::move(more));
    return facts;
}

void checkAccess(const std::string& device, const DoctorEmit& emit) {
    if (device_access::mayOpen(device)) {
        emit({"access", "ok", "this user may open " + device, {}, {}});
        return;
    }
    emit({"access",
          "fail",
          device_access::deniedReason(device),
          "a new group membership counts from the next login (log out and in, or reboot)",
          {}});
}

// Other processes with the device open. They do not keep us out by themselves (a tty lets
// several programs open it), but whatever one of them reads is gone before we see it.
std::optional<OtherHolder> checkHolders(const std::string& device, const DoctorEmit& emit) {
    std::optional<OtherHolder> first;
    for (const auto& h : device_users::holders(device)) {
        // This tool's own handle is not another user of the port.
        if (h.pid == processId()) {
            continue;
        }
        const std::string pid = std::to_string(h.pid);
        const std::string who = device_access::holderName(h);
        const std::vector<DoctorFact> facts{{"pid", static_cast<long long>(h.pid)},
                                            {"program", h.name}};
        // On a pseudo-terminal the program at the far end plays the modem. It is reported for
        // information but never becomes the holder returned, or the user would be told to end the
        // very thing being tested.
        if (device_users::holdsOtherEnd(h.pid, device)) {
            emit({"users",
                  "info",
                  who + " holds the other end of this pseudo-terminal (the modem's side): not "
                        "another user",
                  {},
                  withFact(facts, {"other_end", true})});
            continue;
        }
        emit({"users", "warn",
              "in use by " + who + ": what it reads from the port is lost to this tool",
              "if the modem's replies go missing, close that program, or end it: kill " + pid,
              facts});
        // Every holder gets its own finding, but only the first is returned for the verdict.
        if (!first) {
            first = OtherHolder{who, "kill " + pid};
        }
    }
    return first;
}

// A live lock file of another process: our own open refuses such a port.
bool checkLockHolder(const std::string& device, const DoctorEmit& emit) {
    const auto lock = port_lock::holder(device);
    // A lock whose process has ended is left to checkStaleLock(); one held by this process does
    // not stand in the way.
    if (!lock || !lock->alive || lock->pid == processId()) {
        return false;
    }
    emit({"users",
          "fail",
          port_lock::describe(*lock),
          lock->pid != 0 ? "close that program, or end it: kill " + std::to_string(lock->pid)
                         : "see who wrote " + lock->file,
          {{"lock_file", lock->file}}});
    return true;
}

void checkGrabbers(const PortIdentity& id, const DoctorEmit& emit) {
    const auto running = device_users::runningGrabbers();
    if (running.empty()) {
        emit({"grabbers", "ok", "neither ModemManager nor brltty is running", {}, {}});
        return;
    }
    // Empty when the port is no USB adapter. The services then leave it alone, so they are
    // reported as information and not as a warning.
    const auto ignore = modemManagerIgnoreLine(id);
    for (const std::string& name : running) {
        const std::vector<DoctorFact> facts{{"service", name}};
        if (!ignore) {
            emit({"grabbers",
                  "info",
                  name + " is running; this port is no USB adapter, which it leaves alone",
                  {},
                  facts});
        } else if (name == "ModemManager") {
            // The rule is given twice: within the advice for people, and alone as a fact so that a
            // program can use it without taking the text apart.
            emit({"grabbers", "warn",
                  "ModemManager is running and would grab this adapter (it opens new serial "
                  "devices and sends them AT commands of its own)",
                  "add this line to /etc/udev/rules.d/60-vantorell.rules, then sudo udevadm "
                  "control --reload and plug the adapter in again: " +
                      *ignore,
                  withFact(facts, {"rule", *ignore})});
        } else {
            // Any name other than ModemManager is treated as brltty, so a further service in
            // runningGrabbers() would need a branch of its own.
            emit({"grabbers", "warn",
                  name + " is running and may take this adapter for a braille display",
                  "without a braille display: sudo systemctl mask brltty-udev.service "
                  "brltty.service (or remove the brltty package), then plug the adapter in again",
                  facts});
        }
    }
}

void checkStaleLock(const std::string& device, const DoctorEmit& emit) {
    const auto lock = port_lock::holder(device);
    // A lock of a living process produces no line here; another process's lock was already
    // reported by checkLockHolder().
    if (!lock) {
        emit({"lock", "ok", "no lock file", {}, {}});
    } else if (!lock->alive) {
        emit({"lock",
              "warn",
              "stale lock file " + lock->file + " (process " + std::to_string(lock->pid) +
                  " has ended); it is removed on the next open",
              {},
              {{"lock_file", lock->file}}});
    }
}

} // namespace

std::optional<OtherHolder> checkHost(const std::string& device, const PortIdentity& id,
                                     const DoctorEmit& emit) {
    checkAccess(device, emit);
    const auto holder = checkHolders(device, emit);
    // checkLockHolder() must stand first in this condition: it emits its finding as it runs, and
    // with the operands swapped a known holder would cut the evaluation short and the lock would
    // go unreported.
    if (!checkLockHolder(device, emit) && !holder) {
        emit({"users", "ok", "no other process has it open or locked", {}, {}});
    }
    checkGrabbers(id, emit);
    checkStaleLock(device, emit);
    return holder;
}
