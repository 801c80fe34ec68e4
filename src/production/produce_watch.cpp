#include "production/produce_watch.h"

#include "platform/device_map.h"
#include "platform/port_lookup.h"
#include "protocol/text.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

// How often a port is looked at: a modem plugged in is found within a moment, and an idle
// station costs next to nothing.
constexpr auto kLookInterval = std::chrono::milliseconds(400);
// How often the journal is asked whether units are left, while nothing is being programmed.
constexpr auto kJournalInterval = std::chrono::seconds(1);

class Watch {
public:
    // Waits a look's interval; false once the watch is ending.
    bool pause() {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kLookInterval, [&] { return stop_; });
        return !stop_;
    }
    bool stopping() {
        const std::lock_guard lock(mutex_);
        return stop_;
    }
    void stop() {
        const std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    // A port starts on a modem; false once the watch is ending.
    bool enter() {
        const std::lock_guard lock(mutex_);
        busy_ += stop_ ? 0 : 1;
        return !stop_;
    }
    void leave(int exit = exitcode::kDone) {
        const std::lock_guard lock(mutex_);
        --busy_;
        code_ = std::max(code_, exit);
    }
    void portEnded() {
        const std::lock_guard lock(mutex_);
        ++ended_;
        changed_.notify_all();
    }
    // Waits up to `wait` for every port to end; true when they have.
    bool allEnded(size_t ports, std::chrono::milliseconds wait) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, wait, [&] { return ended_ == ports; });
    }
    bool idle() {
        const std::lock_guard lock(mutex_);
        return busy_ == 0;
    }
    int code() {
        const std::lock_guard lock(mutex_);
        return code_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
    int busy_ = 0;
    size_t ended_ = 0;
    int code_ = exitcode::kDone;
};

// The port exists now (a COM name registered, a device path present, an adapter plugged in).
bool portPresent(const std::string& port) {
    const PortLookup found = lookUpPort(port);
    return !found.device.empty() && device_map::devicePresent(found.device);
}

// The modem with `address` still answers on the port (not another one put in its place).
bool stillThere(const std::string& port, const std::string& address, const JobContext& ctx) {
    if (!portPresent(port)) {
        return false;
    }
    PortResult r;
    Job job(port, ctx, r);
    if (!job.open()) {
        return false;
    }
    const std::string now = toUtf8(plainAddress(r.address).value_or(r.address));
    return address.empty() || now.empty() || now == address;
}

// Waits for a modem and programs it; nothing when the watch ends first.
std::optional<UnitOutcome> nextModem(const std::string& port, const ProduceContext& pc, Watch& w) {
    std::string said;
    for (;;) {
        if (portPresent(port)) {
            if (!w.enter()) {
                return std::nullopt;
            }
            UnitOutcome u = produceUnit(port, pc);
            if (!u.noModem) {
                return u;
            }
            w.leave();
            // A port that is there but cannot be opened (rights, another program) would
            // otherwise wait in silence.
            if (!u.port.cannotOpen.empty() && u.port.cannotOpen != said) {
                said = u.port.cannotOpen;
                if (pc.events != nullptr) {
                    pc.events->cannotOpen(port, said);
                }
            }
        }
        if (!w.pause()) {
            return std::nullopt;
        }
    }
}

// The journal's counts cost a query: only for a view that shows them.
void tellCounts(const ProduceContext& pc) {
    if (pc.events == nullptr || !pc.events->wantsCounts()) {
        return;
    }
    try {
        pc.events->counted(pc.journal.with([](production::Journal& j) { return j.report(); }));
    } catch (const production::JournalError&) {
        // a server away for a moment: the next unit's counts come
    }
}

// A view is given the unit's result and the journal's counts with it.
void tellFinished(const UnitOutcome& u, const ProduceContext& pc) {
    if (pc.events == nullptr) {
        return;
    }
    pc.events->finished(u);
    tellCounts(pc);
}

void watchPort(const std::string& port, const ProduceContext& pc, Watch& w) {
    while (!w.stopping()) {
        if (pc.events != nullptr) {
            pc.events->waiting(port);
        }
        const auto u = nextModem(port, pc, w);
        if (!u) {
            return;
        }
        tellFinished(*u, pc);
        w.leave(u->exit);
        while (stillThere(port, u->address, pc.job)) {
            if (!w.pause()) {
                return;
            }
        }
        pc.holds->drop(port);
    }
}

bool noUnitsLeft(SharedJournal& journal) {
    try {
        return journal.with([](production::Journal& j) { return j.report().total.left == 0; });
    } catch (const production::JournalError&) {
        return false; // a server away for a moment: the ports say so when they claim
    }
}

} // namespace

int watchPorts(const std::vector<std::string>& ports, const ProduceContext& station) {
    // A port holds its modem's address from the probe until that modem has left.
    production::AddressHolds holds;
    ProduceContext pc = station;
    pc.holds = &holds;
    Watch w;
    tellCounts(pc);
    std::vector<std::thread> threads;
    for (const std::string& port : ports) {
        threads.emplace_back([&, port] {
            watchPort(port, pc, w);
            w.portEnded();
        });
    }
    auto lastLook = std::chrono::steady_clock::now() - kJournalInterval;
    while (!w.allEnded(ports.size(), std::chrono::milliseconds(100))) {
        if (pc.job.interrupted != nullptr && pc.job.interrupted->load()) {
            w.stop();
        } else if (std::chrono::steady_clock::now() - lastLook >= kJournalInterval) {
            lastLook = std::chrono::steady_clock::now();
            if (w.idle() && noUnitsLeft(pc.journal)) {
                if (pc.events != nullptr) {
                    pc.events->noUnitsLeft();
                }
                w.stop();
            }
        }
    }
    for (auto& t : threads) {
        t.join();
    }
    return w.code();
}
