#include "platform/interrupts.h"

#include <windows.h>

namespace {

std::atomic<bool>* gFlag = nullptr;

// Runs on a thread of its own, which the system starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD event) {
    if (gFlag == nullptr) {
        return FALSE;
    }
    gFlag->store(true);
    // Closing the console, logging off or shutting down end the process when this returns, so
    // those are not held back.
    return event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? TRUE : FALSE;
}

} // namespace

void raiseOnInterrupt(std::atomic<bool>& flag) {
    gFlag = &flag;
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}
