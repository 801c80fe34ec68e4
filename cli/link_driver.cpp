/*
 * Couples a serial line to a ModemLink in one thread. The constructor registers the driver as
 * observer, so calls into the link from run() come back as step events and device lines. Events
 * are cleared for each run, while devices add up over runs.
 */
#include "cli/link_driver.h"

#include <array>
#include <chrono>

namespace {

constexpr auto kTick = std::chrono::milliseconds(10);

} // namespace

LinkDriver::LinkDriver(SerialLine& line, const TraceSink& trace,
                       const std::atomic<bool>* interrupted)
    : line_(line), link_(static_cast<BytePipe&>(line)), interrupted_(interrupted) {
    link_.setObserver(this);
    if (trace) {
        // The lambda copies trace but points to this driver, which must therefore stay in place.
        link_.steps().trace = [this, trace](StepState::Direction d, std::string_view text) {
            trace(line_.port(), d, text);
        };
    }
}

void LinkDriver::inquiryLineArrived(InquiryLine kind, std::string_view line) {
    if (kind == InquiryLine::Device) {
        devices_.emplace_back(line);
    }
}

std::vector<StepEvent> LinkDriver::run(const Walk& walk, int limitMs) {
    using Clock = std::chrono::steady_clock;
    events_.clear();
    link_.start(walk);
    const auto end = Clock::now() + std::chrono::milliseconds(limitMs);
    auto nextTick = Clock::now() + kTick;
    std::array<uint8_t, 512> buffer{};
    while (!link_.idle() && !interrupted() && Clock::now() < end) {
        // An overdue tick gives a wait of 0.
        const auto wait =
            std::chrono::duration_cast<std::chrono::milliseconds>(nextTick - Clock::now());
        const long n = line_.read(buffer.data(), buffer.size(),
                                  static_cast<int>(std::max<int64_t>(0, wait.count())));
        if (n < 0) {
            link_.lineLost();
            break;
        }
        if (n > 0) {
            link_.received(buffer.data(), static_cast<uint32_t>(n));
        }
        if (Clock::now() >= nextTick) {
            link_.tick();
            // Counted from the planned time, not from now: a tick 3 ms late leaves 7 ms to the
            // next.
            nextTick += kTick;
        }
    }
    if (!link_.idle()) {
        link_.stop();
    }
    return events_;
}
