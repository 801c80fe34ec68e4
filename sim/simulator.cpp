/*
 * Runs simulated modems behind pseudo-terminals in a single thread. setUp() registers the names
 * and builds one Station per modem, all sharing one Air; run() then repeats a fixed round: hand
 * due output to the terminals, sleep until a descriptor is ready or a modem has work, then handle
 * signals, open notices and input in that order. Time is counted in microseconds from the
 * Simulator's construction. A modem that disappears loses its terminal and name but keeps its
 * Station until tearDown().
 */
#include "sim/simulator.h"

#include "sim/air.h"
#include "sim/ports_folder.h"
#include "sim/pty_endpoint.h"

#include "platform/ports_folder.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <poll.h>
#include <random>
#include <set>
#include <sys/inotify.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <vector>

namespace sim {
namespace {

constexpr int kFirstAutomaticCom = 11;
constexpr int kLastCom = 99;
constexpr const char* kStrangerNames[] = {"Phone", "Headset", "Laptop",  "Speaker",
                                          "Watch", "Tablet",  "Printer", "Car kit"};

// Addresses drawn from the seed, all different: the same seed gives the same modems.
class AddressSource {
public:
    explicit AddressSource(uint32_t seed) : random_(seed) {}
    // Draws again when the address was already handed out or equals kNoBond, which would read as
    // having no bond. The text is 14 characters and a terminating NUL, so it fits the buffer.
    std::string next() {
        while (true) {
            std::uniform_int_distribution<int> byte(0, 255);
            int b[6];
            for (int& value : b) {
                value = byte(random_); // one at a time: argument order is unspecified
            }
            char text[16];
            std::snprintf(text, sizeof text, "%02X%02X-%02X-%02X%02X%02X", b[0], b[1], b[2], b[3],
                          b[4], b[5]);
            if (used_.insert(text).second && std::string_view(text) != kNoBond) {
                return text;
            }
        }
    }

private:
    std::mt19937 random_;
    std::set<std::string> used_;
};

// An empty pty marks a retired station. Its modem object stays, so code that walks the stations
// must test pty before using it.
struct Station {
    int com = 0;
    std::unique_ptr<PtyEndpoint> pty;
    std::unique_ptr<SimModem> modem;
    std::optional<LineSettings> reportedMismatch;
};

class Simulator {
public:
    explicit Simulator(const Options& options) : o_(options) {}
    ~Simulator();
    int run();

private:
    bool setUp();
    void tearDown();
    bool openSignals();
    bool addStation(int index, AddressSource& addresses, std::set<int>& reserved);
    int chooseCom(int index, const std::set<int>& reserved) const;
    void printMapping() const;
    Micros now() const;
    int pollTimeout(Micros t) const;
    void serviceOutput(Micros t);
    void handleInput(Station& s, Micros t);
    void reportMismatch(Station& s, const LineSettings& computer);
    void handleSignal(Micros t);
    void handleOpenNotices();
    void retire(Station& s);
    void say(const Station& s, std::string_view text) const;

    Options o_;
    std::string folder_;
    // The modems hold a pointer to it, so it must outlive stations_; members are destroyed in
    // reverse order of declaration.
    Air air_;
    std::vector<Station> stations_;
    int signalFd_ = -1;
    int inotifyFd_ = -1;
    bool running_ = true;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// After a normal run tearDown() finds no stations left and does nothing. After a failed setUp()
// this call is what unregisters the names added so far.
Simulator::~Simulator() {
    tearDown();
    for (int fd : {signalFd_, inotifyFd_}) {
        if (fd >= 0) {
            close(fd);
        }
    }
}

void Simulator::tearDown() {
    for (auto& s : stations_) {
        s.modem->setLog({}); // the links going down with them are no news
        // A retired station has already given up its name in retire().
        if (s.pty) {
            unregisterPort(folder_, s.com);
        }
    }
    stations_.clear();
}

bool Simulator::openSignals() {
    std::signal(SIGPIPE, SIG_IGN);
    // A shell starts background jobs with SIGINT ignored; Ctrl+C should still end us cleanly.
    std::signal(SIGINT, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGUSR1}) {
        sigaddset(&set, sig);
    }
    // Blocked signals stay pending until read from the descriptor. Unblocked, they would take
    // their default action and end the program before the names are unregistered.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) {
        return false;
    }
    signalFd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    return signalFd_ >= 0;
}

bool Simulator::setUp() {
    if (!openSignals()) {
        std::cerr << "vantorell-sim: cannot watch for signals\n";
        return false;
    }
    inotifyFd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    folder_ = o_.portsDir.empty() ? ports_folder::standardFolder() : o_.portsDir;
    if (auto error = preparePortsFolder(folder_)) {
        std::cerr << "vantorell-sim: " << *error << '\n';
        return false;
    }
    // Must come before the stations are added, so that names freed here can be chosen again.
    if (const std::string removed = cleanStaleLinks(folder_); !removed.empty()) {
        std::cout << "Removed names left by an earlier run: " << removed << '\n';
    }
    AddressSource addresses(o_.seed);
    std::set<int> reserved(o_.ports.begin(), o_.ports.end());
    stations_.reserve(static_cast<size_t>(o_.modems));
    for (int i = 0; i < o_.modems; ++i) {
        if (!addStation(i, addresses, reserved)) {
            return false;
        }
    }
    // Strangers draw after the modems, so their number does not change the modems' addresses for a
    // given seed. Names repeat from the ninth stranger on.
    for (int i = 0; i < o_.strangers; ++i) {
        air_.addStranger({addresses.next(), kStrangerNames[i % std::size(kStrangerNames)], false});
    }
    return true;
}

// The first stations take the requested numbers in order, the rest the lowest number that is
// neither reserved nor taken in the folder. With 12 requested, three modems and nothing taken, the
// result is 12, 11, 13. Returns 0 when no number is left.
int Simulator::chooseCom(int index, const std::set<int>& reserved) const {
    if (static_cast<size_t>(index) < o_.ports.size()) {
        return o_.ports[static_cast<size_t>(index)];
    }
    for (int n = kFirstAutomaticCom; n <= kLastCom; ++n) {
        if (!reserved.contains(n) && !isPortTaken(folder_, n)) {
            return n;
        }
    }
    return 0;
}

bool Simulator::addStation(int index, AddressSource& addresses, std::set<int>& reserved) {
    Station s;
    s.com = chooseCom(index, reserved);
    if (s.com == 0) {
        std::cerr << "vantorell-sim: no free COM name left in " << folder_ << '\n';
        return false;
    }
    reserved.insert(s.com);
    std::string error;
    s.pty = PtyEndpoint::create(inotifyFd_, error);
    if (!s.pty) {
        std::cerr << "vantorell-sim: " << error << '\n';
        return false;
    }
    if (auto failure = registerPort(folder_, s.com, s.pty->device())) {
        std::cerr << "vantorell-sim: " << *failure << '\n';
        return false;
    }
    ModemConfig config = o_.timing;
    config.state = o_.state;
    config.state.address = addresses.next();
    // Needs an entry in o_.faults for each modem.
    config.faults = o_.faults[static_cast<size_t>(index)];
    config.seed = o_.seed + static_cast<uint32_t>(index);
    s.modem = std::make_unique<SimModem>(config, &air_);
    s.modem->traceCommands = o_.verbose;
    // The log callback outlives this function and s is moved away below, so it captures a copy of
    // the number, not the station.
    const int com = s.com;
    s.modem->setLog(
        [com](std::string_view text) { std::cout << "COM" << com << ": " << text << std::endl; });
    stations_.push_back(std::move(s));
    return true;
}

void Simulator::printMapping() const {
    std::cout << "vantorell-sim: " << stations_.size() << " simulated modem"
              << (stations_.size() == 1 ? "" : "s") << ", names registered in " << folder_ << '\n';
    for (const auto& s : stations_) {
        const ModemState& m = s.modem->state();
        std::cout << "  COM" << s.com << "  " << s.pty->device() << "  address " << m.address
                  << "  " << (m.atR == 0 ? "master" : "slave") << "  "
                  << describeLine(s.modem->line()) << "  echo " << (m.atE != 0 ? "on" : "off")
                  << "  result codes " << (m.atQ == 0 ? "on" : "off") << "  \"" << m.name << "\"\n";
    }
    for (const auto& stranger : air_.strangers()) {
        std::cout << "  in range: " << stranger.name << "  " << stranger.address << '\n';
    }
    std::cout << "Running until Ctrl+C." << std::endl;
}

Micros Simulator::now() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                                 start_)
        .count();
}

// Milliseconds until the earliest due moment of a modem that still has a terminal, or -1 to wait
// for a descriptor alone. Rounding up keeps poll from waking just short of that moment and
// spinning: 1500 microseconds ahead gives 2 ms, and a moment already past gives 0.
int Simulator::pollTimeout(Micros t) const {
    std::optional<Micros> due;
    for (const auto& s : stations_) {
        if (const auto d = s.pty ? s.modem->nextDue() : std::nullopt; d && (!due || *d < *due)) {
            due = d;
        }
    }
    if (!due) {
        return -1;
    }
    return static_cast<int>(std::max<Micros>(0, (*due - t + kMicrosPerMs - 1) / kMicrosPerMs));
}

void Simulator::serviceOutput(Micros t) {
    for (auto& s : stations_) {
        if (!s.pty) {
            continue;
        }
        // Bytes sent while no program has the port open are lost, as on a real line.
        const auto computer = s.pty->inUse() ? s.pty->computerLine() : std::nullopt;
        // Called even without a reader: this moves the modem's time on and lets its unread bytes
        // go by instead of piling up.
        const std::string out = s.modem->takeOutput(t, computer);
        if (!out.empty() && computer) {
            s.pty->write(out);
        }
        // Checked after the write, since retire() closes the terminal that the last bytes go to.
        if (s.modem->gone()) {
            retire(s);
        }
    }
}

void Simulator::handleInput(Station& s, Micros t) {
    std::string bytes;
    // Read before the settings are looked at, because input left in the terminal would wake poll
    // again at once. If the settings cannot be had, the bytes are dropped.
    s.pty->read(bytes);
    if (bytes.empty()) {
        return;
    }
    if (const auto computer = s.pty->computerLine()) {
        reportMismatch(s, *computer);
        s.modem->receive(bytes, *computer, t);
    }
}

// Reports each wrong setting once, not for every read. The same settings are reported again only
// after others were reported or an agreeing line cleared the memory.
void Simulator::reportMismatch(Station& s, const LineSettings& computer) {
    if (lineAgrees(computer, s.modem->line())) {
        s.reportedMismatch.reset();
        return;
    }
    if (s.reportedMismatch != computer) {
        s.reportedMismatch = computer;
        say(s, "the port is set to " + describeLine(computer) + ", the modem uses " +
                   describeLine(s.modem->line()) + ": no answer");
    }
}

void Simulator::handleSignal(Micros t) {
    signalfd_siginfo info{};
    // The descriptor is non-blocking, so the loop ends once no signal is pending. SIGUSR1 puts the
    // modems in command mode; the other watched signals end run() after the current round.
    while (::read(signalFd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        if (info.ssi_signo == SIGUSR1) {
            for (auto& s : stations_) {
                s.modem->enterCommandMode(t);
            }
        } else {
            running_ = false;
        }
    }
}

void Simulator::handleOpenNotices() {
    alignas(inotify_event) char buffer[4096];
    while (true) {
        const ssize_t n = ::read(inotifyFd_, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        // One read can return several events of varying size: each is a header followed by len
        // bytes of name, so the step must include both.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            for (auto& s : stations_) {
                if (s.pty && s.pty->watch() == event->wd) {
                    s.pty->notice(event->mask);
                }
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

void Simulator::retire(Station& s) {
    unregisterPort(folder_, s.com);
    say(s, "the modem is gone: " + s.pty->device() + " closed, name removed");
    // Last, because the message above still needs the device name. From here on the loops skip
    // this station.
    s.pty.reset();
}

void Simulator::say(const Station& s, std::string_view text) const {
    std::cout << "COM" << s.com << ": " << text << std::endl;
}

int Simulator::run() {
    if (!setUp()) {
        return 1;
    }
    printMapping();
    while (running_) {
        const Micros t = now();
        // Comes before pollTimeout(), so that work already due is done and the time-out covers
        // only what is still ahead.
        serviceOutput(t);
        // The first two places are fixed and the terminals follow, so polled[i] belongs to fds[i +
        // 2]. The list is built anew each round because serviceOutput() may have retired a
        // station; nothing after this point retires one, so the pointers and their terminals stay
        // valid.
        std::vector<pollfd> fds{{signalFd_, POLLIN, 0}, {inotifyFd_, POLLIN, 0}};
        std::vector<Station*> polled;
        for (auto& s : stations_) {
            if (s.pty) {
                fds.push_back({s.pty->masterFd(), POLLIN, 0});
                polled.push_back(&s);
            }
        }
        if (poll(fds.data(), fds.size(), pollTimeout(t)) < 0) {
            continue; // EINTR
        }
        // The wait may have been long, so input and signals are stamped with a fresh time, not
        // with t.
        const Micros after = now();
        if ((fds[0].revents & POLLIN) != 0) {
            handleSignal(after);
        }
        if ((fds[1].revents & POLLIN) != 0) {
            handleOpenNotices(); // before the input: a program's open precedes its bytes
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            if ((fds[i + 2].revents & POLLIN) != 0) {
                handleInput(*polled[i], after);
            }
        }
    }
    tearDown();
    std::cout << "vantorell-sim: stopped, names removed" << std::endl;
    return 0;
}

} // namespace

int runSimulator(const Options& options) {
    Simulator simulator(options);
    return simulator.run();
}

} // namespace sim
