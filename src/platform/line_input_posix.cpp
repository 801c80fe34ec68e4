#include "platform/line_input.h"

#include "platform/interrupts.h"

#include <poll.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace {

int posixFd(NativeHandle handle) {
    return static_cast<int>(handle); // poll skips the negative one of an invalid event
}

class StandardInput : public LineInput {
public:
    Got next(std::string& line, const WakeEvent& stop) override {
        for (;;) {
            if (takeLine(pending_, ended_, line)) {
                return Got::Line;
            }
            if (ended_) {
                return Got::End;
            }
            std::array<pollfd, 3> fds{{{STDIN_FILENO, POLLIN, 0},
                                       {posixFd(interruptEvent().handle()), POLLIN, 0},
                                       {posixFd(stop.handle()), POLLIN, 0}}};
            const int n = poll(fds.data(), fds.size(), -1);
            if (n < 0 && errno == EINTR) {
                continue; // the interrupt's event says whether it was one of ours
            }
            if (n < 0) {
                ended_ = true;
                continue;
            }
            if (fds[1].revents != 0 || fds[2].revents != 0) {
                return Got::Stopped;
            }
            if (fds[0].revents != 0) {
                readSome();
            }
        }
    }

private:
    // Standard input stays blocking (its file is shared with the shell); poll said a read
    // returns at once.
    void readSome() {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0) {
            pending_.append(buffer, static_cast<size_t>(n));
        } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
            ended_ = true;
        }
    }

    std::string pending_;
    bool ended_ = false;
};

} // namespace

std::unique_ptr<LineInput> standardInput() {
    return std::make_unique<StandardInput>();
}

const char* endOfInputKeys() {
    return "Ctrl-D";
}
