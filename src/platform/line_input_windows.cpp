/*
 * A detached thread blocks in ReadFile on standard input and appends the bytes to a shared buffer,
 * while next() takes lines from that buffer or sleeps until there are more. The mutex guards the
 * buffer and the end flag, and an event wakes the sleeper. Because the waiting is done on events
 * rather than in the read, an interrupt or the caller's stop event can end next() while the read
 * stays blocked.
 */
#include "platform/line_input.h"

#include "platform/interrupts.h"

#include <windows.h>

#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr char kConsoleEnd = 0x1A; // Ctrl-Z, which a console passes on as a byte

HANDLE win(NativeHandle handle) {
    return reinterpret_cast<HANDLE>(handle);
}

// Shared with the reader thread, which may outlive the input when it is blocked at the end.
struct Shared {
    std::mutex mutex;
    std::string pending;
    bool ended = false;
    WakeEvent arrived;
};

void readForEver(const std::shared_ptr<Shared>& shared) {
    const HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    for (;;) {
        char buffer[4096];
        DWORD got = 0;
        const bool ok = in != nullptr && in != INVALID_HANDLE_VALUE &&
                        ReadFile(in, buffer, sizeof buffer, &got, nullptr);
        // Ctrl-C aborts a console read; the interrupt itself is reported by the handler.
        if (!ok && GetLastError() == ERROR_OPERATION_ABORTED) {
            continue;
        }
        const std::lock_guard lock(shared->mutex);
        // A successful read of zero bytes is the end of a redirected file; a failed one, such as a
        // closed pipe, ends the input too.
        if (!ok || got == 0) {
            shared->ended = true;
        } else {
            shared->pending.append(buffer, got);
        }
        shared->arrived.signal();
        if (shared->ended) {
            return;
        }
    }
}

class StandardInput : public LineInput {
public:
    StandardInput() : shared_(std::make_shared<Shared>()) {
        shared_->arrived.create();
        // The thread holds its own reference to the shared state, and the event must exist before
        // it starts.
        std::thread([shared = shared_] { readForEver(shared); }).detach();
    }

    Got next(std::string& line, const WakeEvent& stop) override {
        for (;;) {
            {
                const std::lock_guard lock(shared_->mutex);
                // Cleared under the lock and before looking: bytes added later signal again, so no
                // wake-up is lost.
                shared_->arrived.clear();
                if (takeLine(line)) {
                    return Got::Line;
                }
                if (shared_->ended) {
                    return Got::End;
                }
            }
            std::vector<HANDLE> handles{win(shared_->arrived.handle())};
            for (const WakeEvent* event : {&interruptEvent(), &stop}) {
                if (event->valid()) {
                    handles.push_back(win(event->handle()));
                }
            }
            const DWORD which = WaitForMultipleObjects(static_cast<DWORD>(handles.size()),
                                                       handles.data(), FALSE, INFINITE);
            // The lowest signalled index is returned, so input at index 0 wins over a simultaneous
            // stop.
            if (which != WAIT_OBJECT_0) {
                return Got::Stopped;
            }
        }
    }

private:
    // A line that starts with Ctrl-Z ends the input, as a console's users expect.
    bool takeLine(std::string& line) {
        if (!::takeLine(shared_->pending, shared_->ended, line)) {
            return false;
        }
        if (!line.empty() && line.front() == kConsoleEnd) {
            shared_->ended = true;
            shared_->pending.clear();
            return false;
        }
        return true;
    }

    std::shared_ptr<Shared> shared_;
};

} // namespace

std::unique_ptr<LineInput> standardInput() {
    return std::make_unique<StandardInput>();
}

const char* endOfInputKeys() {
    return "Ctrl-Z Enter";
}
