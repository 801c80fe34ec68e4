/*
 * Runs every wait for a modem through one loop, pump(), with a callback that decides when the
 * reply is enough. exchange() sends first and then pumps; address(), attention() and listing() are
 * exchanges whose callbacks judge the text, while listen() pumps without sending. They share the
 * receive buffer and step state in steps_, so calls have to follow one another. The loop ends on a
 * satisfied callback, on silence, on an interrupt or on a failed read, and only the last sets
 * gone_.
 */
#include "cli/conversation.h"

#include "protocol/at_commands.h"
#include "protocol/text.h"

#include <array>

namespace {

// Twelve digits and two dashes, as in 0012-34-56789A.
constexpr size_t kAddressLength = 14;
// Silence is measured in short slices so that Ctrl-C is seen at once.
constexpr int kSliceMs = 50;

std::string_view lastLine(std::string_view text) {
    // Line ends are dropped first, or the search below would find the closing newline and return
    // an empty line.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    const auto start = text.rfind('\n');
    return start == std::string_view::npos ? text : text.substr(start + 1);
}

} // namespace

std::optional<std::wstring> addressIn(std::string_view line) {
    if (addressReply(line) != ProbeReply::Address) {
        return std::nullopt;
    }
    return fromBytes(line.substr(0, kAddressLength));
}

Conversation::Conversation(SerialLine& line, int limitMs, const TraceSink& trace,
                           const std::atomic<bool>* interrupted)
    : line_(line), steps_(line), limitMs_(limitMs), interrupted_(interrupted) {
    if (trace) {
        steps_.trace = [this, trace](StepState::Direction d, std::string_view text) {
            trace(line_.port(), d, text);
        };
    }
}

bool Conversation::pump(const std::function<bool(std::string_view)>& onLine, int limitMs) {
    using Clock = std::chrono::steady_clock;
    auto silentSince = Clock::now();
    std::array<uint8_t, 512> buffer{};
    while (!interrupted()) {
        const auto waited =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - silentSince);
        const int left = limitMs - static_cast<int>(waited.count());
        if (left <= 0) {
            return false;
        }
        // With a limit of 120 ms and nothing coming, the reads wait up to 50, 50 and then 20 ms.
        const long n = line_.read(buffer.data(), buffer.size(), std::min(left, kSliceMs));
        if (n < 0) {
            gone_ = true;
            return false;
        }
        if (n == 0) {
            continue;
        }
        silentSince = Clock::now(); // limits count silence, as the window's do
        bool done = false;
        steps_.receive(buffer.data(), static_cast<uint32_t>(n), [&] {
            // One read can complete several lines; once a line has satisfied the callback, the
            // rest are still received but no longer shown to it.
            if (!done && onLine(lastLine(steps_.bufferText()))) {
                done = true;
            }
        });
        if (done) {
            return true;
        }
    }
    return false;
}

bool Conversation::exchange(std::string_view command,
                            const std::function<bool(std::string_view)>& onLine, int limitMs) {
    steps_.sendCommand(command);
    return pump(onLine, limitMs);
}

bool Conversation::listen(const std::function<void(std::string_view)>& onLine, int limitMs) {
    pump(
        [&](std::string_view text) {
            onLine(text);
            steps_.clearBuffer();
            return false;
        },
        limitMs);
    // Silence is the normal end here, so only a failed read gives false.
    return !gone_;
}

std::optional<std::wstring> Conversation::address(int limitMs) {
    std::optional<std::wstring> found;
    exchange(
        at::kOwnAddress,
        [&](std::string_view text) {
            found = addressIn(text);
            return found.has_value();
        },
        limitMs);
    return found;
}

bool Conversation::listing(ModemSettings& record) {
    steps_.lineCount = 0;
    const bool complete = exchange(
        at::kListSettings,
        [&](std::string_view) {
            steps_.ruleListing();
            return steps_.stepDone;
        },
        limitMs_);
    // On a timeout or interrupt the record is left untouched.
    if (complete) {
        steps_.parseSettingsListing(record);
    }
    return complete;
}

ProbeReply Conversation::attention(int limitMs) {
    ProbeReply reply = ProbeReply::Silent;
    exchange(
        at::kAttention,
        [&](std::string_view text) {
            reply = attentionReply(text);
            return reply != ProbeReply::Silent;
        },
        limitMs);
    return reply;
}
