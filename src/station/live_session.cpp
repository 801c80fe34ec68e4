/*
 * Drives a modem session over a serial line in real time. pump() is the one place that reads the
 * line: it hands bytes to the session and lets it advance, or tells it that the line is lost.
 * drive() repeats pump() for one or more sessions and adds the ticks until a condition holds,
 * while listen() and hold() pump without ticking. The session calls back into this object as its
 * observer, where rows and loose lines collect until the caller fetches them.
 */
#include "station/live_session.h"

#include <array>
#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(10);

// A deadline already past gives 0, never a negative wait. The cast drops fractions, so with 0.9 ms
// left the caller polls without waiting.
int msUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

} // namespace

LiveSession::LiveSession(Pacing pacing, bool followLineSettings, const TraceSink& trace,
                         const std::atomic<bool>* interrupted, ListingVariant variant)
    : session_(line_, SessionOptions{.link = {.variant = variant, .pacing = pacing},
                                     .followLineSettings = followLineSettings}),
      trace_(trace), interrupted_(interrupted) {
    // The session and the trace callback both keep this pointer, so the object has to stay at its
    // address while they are in use.
    session_.setObserver(this);
    if (trace) {
        link().setTrace([this, trace](StepState::Direction d, std::string_view text) {
            trace(line_.port(), d == StepState::Direction::Sent ? '>' : '<', text);
        });
    }
}

std::string LiveSession::open(const std::string& port, const LineSettings& settings) {
    return line_.open(port, settings);
}

long LiveSession::pump(int waitMs) {
    std::array<uint8_t, 512> buffer{};
    const long n = line_.read(buffer.data(), buffer.size(), waitMs);
    if (n < 0) {
        // Stays set for the rest of this object's life, so a caller can ask lineGone() after a run
        // to tell a lost line from a timeout.
        gone_ = true;
        session_.lineLost();
        return n;
    }
    if (n > 0) {
        session_.received(buffer.data(), static_cast<uint32_t>(n));
        session_.advance();
    }
    return n;
}

bool LiveSession::drive(std::initializer_list<LiveSession*> lives,
                        const std::function<bool()>& done, int limitMs) {
    // With several lines each is given a short wait in turn, so that none waits for another.
    constexpr int kTurnMs = 2;
    const int turnMs = lives.size() > 1 ? kTurnMs : static_cast<int>(kTick.count());
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    auto nextTick = Clock::now() + kTick;
    for (LiveSession* live : lives) {
        live->session_.advance(); // a job's first command goes at once
    }
    // Only the first session's interrupt flag is asked. Leaving this loop by Ctrl-C or the limit
    // still returns true, so run() and runTogether() check for themselves whether the work was
    // done.
    while (!done() && !(*lives.begin())->interrupted() && Clock::now() < end) {
        for (LiveSession* live : lives) {
            if (live->pump(std::min(turnMs, msUntil(nextTick))) < 0) {
                return false;
            }
        }
        if (Clock::now() >= nextTick) {
            for (LiveSession* live : lives) {
                live->session_.tick();
                live->session_.advance();
            }
            // Counted from the planned time, not from now: after a stall, the missed ticks are
            // made up one per round, with waits of 0 in between.
            nextTick += kTick;
        }
    }
    return true;
}

bool LiveSession::run(int limitMs) {
    const bool lineKept = drive(
        {this}, [this] { return !session_.busy(); }, limitMs);
    if (session_.busy()) {
        session_.stop();
        return false;
    }
    return lineKept;
}

bool LiveSession::runTogether(LiveSession& a, LiveSession& b, const std::function<bool()>& done,
                              int limitMs) {
    return drive({&a, &b}, done, limitMs) && done();
}

void LiveSession::searchRow(InquiryLine kind, std::string_view line) {
    if (kind == InquiryLine::Device) {
        rows_.emplace_back(line);
    }
}

bool LiveSession::listen(int quietMs) {
    auto quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
    const auto most = Clock::now() + std::chrono::milliseconds(kListenMostMs);
    while (!interrupted() && Clock::now() < quietUntil && Clock::now() < most) {
        const long n = pump(std::min(msUntil(quietUntil), 50));
        if (n < 0) {
            return false;
        }
        if (n > 0) {
            // Each arrival restarts the silence: with quietMs at 300, bytes at 200 ms move the end
            // to 500 ms.
            quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
        }
    }
    return true;
}

bool LiveSession::hold(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (!interrupted() && Clock::now() < end) {
        if (pump(std::min(msUntil(end), 50)) < 0) {
            return false;
        }
    }
    return true;
}

void LiveSession::sendBytes(std::string_view bytes) {
    session_.stop();
    link().start(walks::kTerminal);
    // The bytes go straight to the line and not through the link, so the trace entry is made here.
    if (trace_) {
        trace_(line_.port(), '>', bytes);
    }
    line_.write(reinterpret_cast<const uint8_t*>(bytes.data()),
                static_cast<uint32_t>(bytes.size()));
}

void LiveSession::probeSkipped(const ProbeSkip& skip) {
    if (trace_) {
        trace_(line_.port(), '!', "skipped: " + skip.why);
    }
}

std::vector<std::string> LiveSession::takeLoose() {
    return std::exchange(loose_, {});
}

void LiveSession::settingSent(Field field) {
    // Either callback may be left unset, and calling an empty std::function throws.
    if (follower_.sending) {
        follower_.sending(field);
    }
}

void LiveSession::written(WalkId /*walk*/) {
    if (follower_.written) {
        follower_.written();
    }
}
