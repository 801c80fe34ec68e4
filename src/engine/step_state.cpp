/*
 * Carries a command exchange with the modem: reply bytes gather in a buffer, a rule judges whether
 * the reply is complete, and the wait functions report the outcome. sendCommand empties the buffer
 * and clears stepDone, a rule sets stepDone, and waitStep or okWaitStep consumes it. The waits
 * share tickCount, which storeByte sets to zero, so an arriving byte restarts their limits.
 * Sending does not reset lineCount, so the rules that count lines need it at zero beforehand.
 */
#include "engine/step_state.h"

#include "protocol/at_commands.h"
#include "protocol/text.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kCarriageReturn = 0x0D;
constexpr std::string_view kOk = "OK";
constexpr std::string_view kListingEnd = "ATX=";

// The "ATX=" item must begin this many bytes before lineIndex for a listing to be complete.
constexpr uint32_t kListingEndNearest = 24;
constexpr uint32_t kListingEndFarthest = 33;
constexpr uint8_t kListingMinLines = 15;

} // namespace

void StepState::traceLine() {
    if (!trace) {
        // The mark moves even without a trace, so one set later does not report old bytes.
        lineStart_ = lineIndex;
        return;
    }
    // The length below is unsigned, so the order must be tested before subtracting.
    if (lineStart_ < lineIndex) {
        trace(Direction::Received,
              std::string_view(reinterpret_cast<const char*>(&line[lineStart_]),
                               lineIndex - lineStart_));
    }
    lineStart_ = lineIndex;
}

bool StepState::storeByte(uint8_t byte) {
    line[lineIndex] = byte;
    // Wraps at the end of the buffer, so an overlong reply overwrites its beginning instead of
    // running past the array.
    lineIndex = (lineIndex + 1) % kLineSize;
    tickCount = 0;
    return byte == kLineFeed;
}

void StepState::drainWithRule(Rule rule, bool readEchoOn) {
    drain([&] { applyRule(rule, readEchoOn); });
}

bool StepState::applyRule(Rule rule, bool readEchoOn) {
    switch (rule) {
    case Rule::Discard: ruleDiscard(); return true;
    case Rule::EchoThenOk: ruleEchoThenOk(); return true;
    case Rule::Listing: ruleListing(); return true;
    case Rule::CountReset: ruleCountReset(); return true;
    case Rule::FirstReply: ruleFirstReply(readEchoOn); return true;
    case Rule::OkAndClear: ruleOkAndClear(); return true;
    // False means that no rule here acted on the line.
    case Rule::None:
    case Rule::Inquiry: return false;
    }
    return false;
}

void StepState::ruleDiscard() {
    clearBuffer();
}

void StepState::ruleEchoThenOk() {
    if (bufferBeginsWithCommand(2)) {
        return; // the echo stays first in the buffer; the step ends by its limit
    }
    if (bufferBeginsWith(kOk)) {
        stepDone = true;
    }
}

void StepState::ruleListing() {
    // An echo or OK at the start of the buffer is dropped without being counted, so the count
    // covers listing lines.
    if (bufferBeginsWithCommand(4) || bufferBeginsWith(kOk)) {
        clearBuffer();
        return;
    }
    ++lineCount;
    if (lineCount < kListingMinLines) {
        return;
    }
    // With lineIndex at 400 the item is looked for at offsets 376 down to 367.
    for (uint32_t back = kListingEndNearest; back <= kListingEndFarthest; ++back) {
        if (back > lineIndex) {
            break; // before the start of the buffer
        }
        const uint32_t p = lineIndex - back;
        if (std::memcmp(&line[p], kListingEnd.data(), kListingEnd.size()) == 0) {
            stepDone = true;
            return;
        }
    }
}

void StepState::ruleCountReset() {
    lineCount = 0;
}

// Expects lineCount at 0 for the first line. With echo on, an echo in that line is cleared and the
// second line ends the step; with echo off the first line ends it.
void StepState::ruleFirstReply(bool readEchoOn) {
    if (readEchoOn) {
        if (lineCount == 0 && bufferBeginsWithCommand(4)) {
            clearBuffer();
        } else if (lineCount == 1) {
            stepDone = true;
        }
    } else if (lineCount == 0) {
        stepDone = true;
    }
    ++lineCount;
}

void StepState::ruleOkAndClear() {
    if (bufferBeginsWith(kOk)) {
        stepDone = true;
    }
    // Clearing after each line puts the next one at the start, so an OK following an echo is still
    // found.
    clearBuffer();
}

bool StepState::bufferBeginsWith(std::string_view text) const {
    return text.size() <= kLineSize && std::memcmp(line.data(), text.data(), text.size()) == 0;
}

// strncmp stops at a NUL, so a command shorter than n matches only if the buffer's text ends there
// too.
bool StepState::bufferBeginsWithCommand(uint32_t n) const {
    return std::strncmp(reinterpret_cast<const char*>(line.data()), lastCommand.data(), n) == 0;
}

void StepState::clearBuffer() {
    // The zeros matter: the comparisons and wholeBuffer ignore lineIndex, so remains of an earlier
    // reply could match.
    line.fill(0);
    lineIndex = 0;
    lineStart_ = 0;
}

std::string_view StepState::bufferText() const {
    return {reinterpret_cast<const char*>(line.data()), lineIndex};
}

std::string_view StepState::wholeBuffer() const {
    return {reinterpret_cast<const char*>(line.data()), kLineSize};
}

void StepState::parseSettingsListing(ModemSettings& record, ListingVariant variant) const {
    parseListing(wholeBuffer(), variant, record, lineIndex);
}

void StepState::parseAddressReply(ModemSettings& record) const {
    record.address = parseAddress(wholeBuffer());
}

void StepState::sendCommand(const uint8_t* text, uint32_t length) {
    lastCommand.fill(0);
    // One byte stays zero as the terminator strncmp relies on.
    std::memcpy(lastCommand.data(), text, std::min(length, kLastCommandSize - 1));
    // The carriage return needs a place in `out`, so the longest command sent is kMaxCommandLength
    // - 1 bytes. For UTF-8 text that counts bytes, not characters.
    if (length >= kMaxCommandLength) {
        return;
    }
    uint8_t out[kMaxCommandLength];
    std::memcpy(out, text, length);
    out[length] = kCarriageReturn;
    // Comes before the write so that the reply meets an empty buffer and a cleared stepDone.
    // tickCount is left as it is.
    clearBuffer();
    stepDone = false;
    if (trace) {
        trace(Direction::Sent, std::string_view(reinterpret_cast<const char*>(out), length + 1));
    }
    pipe_->write(out, length + 1);
}

void StepState::sendCommand(std::string_view text) {
    sendCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

void StepState::sendCommandText(std::wstring_view text) {
    sendCommand(toUtf8(text));
}

StepState::Wait StepState::waitStep(int32_t limit) {
    // Tested before the limit, so a finished reply wins over a timeout. With a limit of 50, tick
    // 50 is still pending and 51 times out.
    if (stepDone) {
        stepDone = false;
        return Wait::Done;
    }
    return tickCount > limit ? Wait::TimedOut : Wait::Pending;
}

bool StepState::pauseStep(int32_t limit) {
    if (tickCount <= limit) {
        return false;
    }
    // Restarted so that the next wait counts from zero.
    tickCount = 0;
    return true;
}

StepState::OkWait StepState::okWaitStep(int32_t limit, PollMode mode) {
    if (stepDone) {
        stepDone = false;
        return OkWait::Confirmed;
    }
    // Gives up at the limit itself, one tick sooner than waitStep.
    if (tickCount >= limit) {
        return OkWait::GaveUp;
    }
    // With a period of 10 and a limit of 30, polls go out at ticks 10 and 20, and at 0 too with
    // IncludingZero.
    if (tickCount % kPollPeriod == 0 && (mode == PollMode::IncludingZero || tickCount != 0)) {
        sendCommand(at::kAttention);
    }
    return OkWait::Pending;
}

void StepState::resetWalk() {
    saveIndex = 0;
    lastSaveIndex = 0;
    waitForOk = false;
}

StepState::After StepState::afterWalk(uint8_t entries) {
    // Tested first, so at the end of the walk a set waitForOk stays set; resetWalk clears it.
    if (saveIndex == entries) {
        return After::Over;
    }
    if (waitForOk) {
        waitForOk = false;
        return After::OkWait;
    }
    return After::Again;
}
