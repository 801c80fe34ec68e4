#include "platform/interrupts.h"

#include <csignal>

namespace {

std::atomic<bool>* gFlag = nullptr;

extern "C" void onSignal(int) {
    if (gFlag != nullptr) {
        gFlag->store(true);
    }
}

} // namespace

void raiseOnInterrupt(std::atomic<bool>& flag) {
    gFlag = &flag;
    // No SA_RESTART: a blocking read returns, so that the flag is seen.
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}
