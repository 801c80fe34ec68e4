#pragma once
// A stand-in modem on a pty for the real-time tests: it answers "AT\r" with "AT\r\nOK\r\n" (or
// a reply the test sets), and "ATB?\r" with the address reply the test sets (none at first),
// only when the line is set to its own speed, as a modem on a real line
// would. It holds a descriptor of the slave side itself, so the pty survives our port closing
// between probe attempts, and records the line settings in force at every command.

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class PtyModem {
public:
    struct Command {
        std::string text;
        speed_t speed;
        tcflag_t cflag;
        tcflag_t iflag;
    };

    explicit PtyModem(speed_t speed) : speed_(speed) {
        char name[128];
        if (openpty(&master_, &slave_, name, nullptr, nullptr) == 0) {
            slavePath_ = name;
            termios t{};
            tcgetattr(slave_, &t);
            cfmakeraw(&t);
            tcsetattr(slave_, TCSANOW, &t);
        }
        if (::pipe2(controlPipe_.data(), O_CLOEXEC) != 0) {
            controlPipe_ = {-1, -1};
        }
        thread_ = std::thread([this] { run(); });
    }
    ~PtyModem() {
        [[maybe_unused]] const ssize_t n = ::write(controlPipe_[1], "x", 1);
        thread_.join();
        closeMaster();
        ::close(slave_);
        ::close(controlPipe_[0]);
        ::close(controlPipe_[1]);
    }
    PtyModem(const PtyModem&) = delete;
    PtyModem& operator=(const PtyModem&) = delete;

    const std::string& slavePath() const { return slavePath_; }
    int slaveFd() const { return slave_; }

    void setReply(std::string reply) {
        const std::lock_guard lock(mutex_);
        reply_ = std::move(reply);
    }
    void setAddressReply(std::string reply) {
        const std::lock_guard lock(mutex_);
        addressReply_ = std::move(reply);
    }
    // Bytes towards our port, as if the modem sent them.
    void send(std::string_view bytes) {
        const std::lock_guard lock(masterMutex_);
        size_t done = 0;
        while (done < bytes.size() && master_ >= 0) {
            const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += static_cast<size_t>(n);
            } else {
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
            }
        }
    }
    // The modem goes away, as an unplugged adapter does. Its own thread closes the master, so
    // no descriptor is closed under a poll.
    void hangUp() { [[maybe_unused]] const ssize_t n = ::write(controlPipe_[1], "h", 1); }

    std::vector<Command> commands() const {
        const std::lock_guard lock(mutex_);
        return commands_;
    }
    std::string received() const {
        const std::lock_guard lock(mutex_);
        return received_;
    }

private:
    void closeMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

    void run() {
        std::string line;
        std::array<char, 256> buffer{};
        for (;;) {
            std::array<pollfd, 2> fds{{{master_, POLLIN, 0}, {controlPipe_[0], POLLIN, 0}}};
            if (poll(fds.data(), fds.size(), -1) < 0) {
                continue;
            }
            if (fds[1].revents != 0) {
                char c = 0;
                if (::read(controlPipe_[0], &c, 1) != 1 || c == 'x') {
                    return;
                }
                const std::lock_guard lock(masterMutex_);
                closeMaster();
                continue;
            }
            if ((fds[0].revents & POLLIN) == 0) {
                continue;
            }
            const ssize_t n = ::read(master_, buffer.data(), buffer.size());
            for (ssize_t i = 0; i < n; ++i) {
                line.push_back(buffer[i]);
                if (buffer[i] == '\r') {
                    answer(line);
                    line.clear();
                }
            }
            const std::lock_guard lock(mutex_);
            received_.append(buffer.data(), n > 0 ? static_cast<size_t>(n) : 0);
        }
    }

    void answer(const std::string& command) {
        termios t{};
        tcgetattr(slave_, &t);
        std::string reply;
        std::string addressReply;
        {
            const std::lock_guard lock(mutex_);
            commands_.push_back({command, cfgetospeed(&t), t.c_cflag, t.c_iflag});
            reply = reply_;
            addressReply = addressReply_;
        }
        if (cfgetospeed(&t) != speed_) {
            return;
        }
        if (command == "AT\r") {
            send(reply);
        } else if (command == "ATB?\r") {
            send(addressReply);
        }
    }

    speed_t speed_;
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
    std::array<int, 2> controlPipe_{-1, -1};
    std::thread thread_;
    std::mutex masterMutex_;
    mutable std::mutex mutex_;
    std::string reply_ = "AT\r\nOK\r\n";
    std::string addressReply_;
    std::vector<Command> commands_;
    std::string received_;
};
