#include "platform/interrupts.h"

#include <windows.h>

namespace {

// The numbers a POSIX shell would report, so that exit statuses read the same on both systems.
constexpr int kInterrupt = 2;
constexpr int kHangUp = 1;
constexpr int kTerminate = 15;

std::atomic<bool>* gFlag = nullptr;
std::atomic<int> gSignal{0};
WakeEvent gEvent;

int signalOf(DWORD event) {
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: return kInterrupt;
    case CTRL_CLOSE_EVENT: return kHangUp;
    default: return kTerminate; // logging off, shutting down
    }
}

// Runs on a thread of its own, which the system starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (gFlag == nullptr) {
        return FALSE;
    }
    gSignal.store(signalOf(event));
    gFlag->store(true);
    gEvent.signal();
    // Closing the console, logging off or shutting down end the process when this returns, so
    // those are not held back.
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

} // namespace

void raiseOnInterrupt(std::atomic<bool>& flag) {
    gFlag = &flag;
    if (!gEvent.valid()) {
        gEvent.create();
    }
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

int interruptSignal() {
    return gSignal.load();
}

const WakeEvent& interruptEvent() {
    return gEvent;
}
