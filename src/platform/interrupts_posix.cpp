#include "platform/interrupts.h"

#include <cerrno>
#include <csignal>

namespace {

std::atomic<bool>* gFlag = nullptr;
std::atomic<int> gSignal{0};
// Written to from the handler: an eventfd write is safe there, and poll sees it.
WakeEvent gEvent;

extern "C" void onSignal(int number) {
    const int savedErrno = errno;
    gSignal.store(number);
    if (gFlag != nullptr) {
        gFlag->store(true);
    }
    gEvent.signal();
    errno = savedErrno;
}

} // namespace

void raiseOnInterrupt(std::atomic<bool>& flag) {
    gFlag = &flag;
    if (!gEvent.valid()) {
        gEvent.create();
    }
    // No SA_RESTART: a blocking read returns, so that the flag is seen.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(number, &action, nullptr);
    }
}

int interruptSignal() {
    return gSignal.load();
}

const WakeEvent& interruptEvent() {
    return gEvent;
}
