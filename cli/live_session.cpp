/*
 * Runs a session over its own serial line with a 10 ms tick. pump() is the one place that reads
 * the line; run(), runTogether() and listen() differ in when they tick and when they stop. The
 * session is advanced after received bytes and after ticks, so that its next work starts without
 * waiting for another event. Loose lines gather in loose_ until taken.
 */
#include "cli/live_session.h"

#include <array>
#include <chrono>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kTick = std::chrono::milliseconds(10);

// Never negative, so a time already past makes the read return at once. Fractions are cut: 0.6 ms
// left gives 0.
int msUntil(Clock::time_point t) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t - Clock::now());
    return static_cast<int>(std::max<int64_t>(0, left.count()));
}

} // namespace

LiveSession::LiveSession(Pacing pacing, bool followLineSettings, const TraceSink& trace,
                         const std::atomic<bool>* interrupted, ListingVariant variant)
    : session_(line_, SessionOptions{.link = {.variant = variant, .pacing = pacing},
                                     .followLineSettings = followLineSettings}),
      interrupted_(interrupted) {
    session_.setLooseLines([this](std::string_view l) { loose_.emplace_back(l); });
    if (trace) {
        link().setTrace([this, trace](StepState::Direction d, std::string_view text) {
            trace(line_.port(), d, text);
        });
    }
}

std::string LiveSession::open(const std::string& port, const LineSettings& settings) {
    return line_.open(port, settings);
}

// Returns the number of bytes read, 0 if none came within waitMs, or a negative number once the
// line is gone, which callers must take as the end.
long LiveSession::pump(int waitMs) {
    std::array<uint8_t, 512> buffer{};
    const long n = line_.read(buffer.data(), buffer.size(), waitMs);
    if (n < 0) {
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

bool LiveSession::run(int limitMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    auto nextTick = Clock::now() + kTick;
    session_.advance(); // a job's first command goes at once
    while (session_.busy() && !interrupted() && Clock::now() < end) {
        if (pump(msUntil(nextTick)) < 0) {
            return false;
        }
        if (Clock::now() >= nextTick) {
            session_.tick();
            session_.advance();
            nextTick += kTick;
        }
    }
    // Still busy means the limit passed or an interrupt came; a finished session leaves the loop
    // idle and gives true.
    if (session_.busy()) {
        session_.stop();
        return false;
    }
    return true;
}

bool LiveSession::runTogether(LiveSession& a, LiveSession& b, const std::function<bool()>& done,
                              int limitMs) {
    // Each line is given a short wait in turn, so that neither waits long for the other.
    constexpr int kTurnMs = 2;
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    auto nextTick = Clock::now() + kTick;
    a.session_.advance();
    b.session_.advance();
    while (!done() && !a.interrupted() && Clock::now() < end) {
        for (LiveSession* s : {&a, &b}) {
            // The wait is cut to the next tick, so two quiet lines take about 4 ms a round and the
            // tick stays on time.
            if (s->pump(std::min(kTurnMs, msUntil(nextTick))) < 0) {
                return false;
            }
        }
        if (Clock::now() >= nextTick) {
            for (LiveSession* s : {&a, &b}) {
                s->session_.tick();
                s->session_.advance();
            }
            nextTick += kTick;
        }
    }
    return done();
}

// Any bytes restart the quiet time: with quietMs 300, bytes at 250 ms move the end to 550 ms. The
// fixed limit ends it on a line that never falls quiet. No ticks are given here.
bool LiveSession::listen(int quietMs) {
    auto quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
    const auto most = Clock::now() + std::chrono::milliseconds(kListenMostMs);
    while (!interrupted() && Clock::now() < quietUntil && Clock::now() < most) {
        // At most 50 ms a read, so that an interrupt is noticed during a long quiet time.
        const long n = pump(std::min(msUntil(quietUntil), 50));
        if (n < 0) {
            return false;
        }
        if (n > 0) {
            quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
        }
    }
    return true;
}

std::vector<std::string> LiveSession::takeLoose() {
    // Leaves loose_ empty, so no line is handed out twice.
    return std::exchange(loose_, {});
}
