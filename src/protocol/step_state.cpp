/*
 * Carries out AT command exchanges: sendCommand empties the receive buffer and writes the command,
 * storeByte collects the reply, and the rule of the current step sets stepDone once the reply is
 * sufficient. The wait functions consume that flag or compare tickCount with a limit; each
 * received byte sets tickCount back to 0, so limits measure silence, not total time. The parse
 * functions read straight from the buffer and must run before the next command or clear wipes it.
 */
#include "protocol/step_state.h"

#include "protocol/at_commands.h"
#include "protocol/baud.h"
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

constexpr uint32_t kNameSearch = 32;
constexpr uint32_t kNameKept = 31;
constexpr uint32_t kPinSearch = 30;
constexpr uint32_t kAddressReplyMax = 20;
constexpr uint32_t kBondAddressLength = 14;

} // namespace

void StepState::traceLine() {
    if (!trace) {
        // The mark moves even without a trace, so a trace set later does not begin with old text.
        lineStart_ = lineIndex;
        return;
    }
    // Once lineIndex has wrapped it can be below lineStart_; the test then keeps the unsigned
    // subtraction from underflowing.
    if (lineStart_ < lineIndex) {
        std::string_view text(reinterpret_cast<const char*>(&line[lineStart_]),
                              lineIndex - lineStart_);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
            text.remove_suffix(1);
        }
        trace(Direction::Received, text);
    }
    lineStart_ = lineIndex;
}

// Returns true when the byte ends a line. The index wraps at kLineSize, so a long reply overwrites
// the buffer from its start instead of running past it.
bool StepState::storeByte(uint8_t byte) {
    line[lineIndex] = byte;
    lineIndex = (lineIndex + 1) % kLineSize;
    tickCount = 0;
    return byte == kLineFeed;
}

void StepState::drainSharedRules(bool readEchoOn) {
    drain([&] { applySharedRule(readEchoOn); });
}

// False means the step has no shared rule and nothing was touched.
bool StepState::applySharedRule(bool readEchoOn) {
    switch (step) {
    case steps::kIdle: ruleDiscard(); return true;
    case steps::kEchoThenOk: ruleEchoThenOk(); return true;
    case steps::kListing: ruleListing(); return true;
    case steps::kCountReset: ruleCountReset(); return true;
    case steps::kFirstReply: ruleFirstReply(readEchoOn); return true;
    case steps::kOkWait: ruleOkAndClear(); return true;
    default: return false;
    }
}

void StepState::ruleDiscard() {
    clearBuffer();
}

void StepState::ruleEchoThenOk() {
    if (bufferBeginsWithCommand(2)) {
        return; // the echo stays first in the buffer; the step ends by its limit
    }
    // The buffer is not cleared here, so OK counts only when no echo came before it.
    if (bufferBeginsWith(kOk)) {
        stepDone = true;
    }
}

// Drops the echo and a leading OK, then counts lines. Four characters of the command are compared
// because listing items begin with "AT" too. lineCount must be 0 when the listing starts; clearing
// the buffer does not reset it.
void StepState::ruleListing() {
    if (bufferBeginsWithCommand(4) || bufferBeginsWith(kOk)) {
        clearBuffer();
        return;
    }
    ++lineCount;
    if (lineCount < kListingMinLines) {
        return;
    }
    for (uint32_t back = kListingEndNearest; back <= kListingEndFarthest; ++back) {
        if (back > lineIndex) {
            break; // before the start of the buffer
        }
        // With lineIndex at 200, positions 176 down to 167 are tried. The four bytes compared lie
        // below lineIndex, so they are received text.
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

// With echo on, the first line is cleared if it is the echo and the second completes the step;
// with echo off the first line completes it. Clearing the echo leaves the reply at index 0, where
// parseAddressReply expects it. lineCount must start at 0.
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
    // Clearing after a line that is not OK lets a later OK land at the start, where it is
    // recognised.
    clearBuffer();
}

bool StepState::bufferBeginsWith(std::string_view text) const {
    return text.size() <= kLineSize && std::memcmp(line.data(), text.data(), text.size()) == 0;
}

// strncmp stops at a shared zero byte, so an empty buffer matches an empty last command.
bool StepState::bufferBeginsWithCommand(uint32_t n) const {
    return std::strncmp(reinterpret_cast<const char*>(line.data()), lastCommand.data(), n) == 0;
}

// The zero fill matters as much as the index: bufferBeginsWith ignores lineIndex and could
// otherwise match remains of an earlier reply.
void StepState::clearBuffer() {
    line.fill(0);
    lineIndex = 0;
    lineStart_ = 0;
}

std::string_view StepState::bufferText() const {
    return {reinterpret_cast<const char*>(line.data()), lineIndex};
}

// count must not exceed kLineSize, the size of the local array; the callers here ask for at most
// 31.
std::wstring StepState::textAt(uint32_t start, uint32_t count) const {
    // Texts end at the first zero byte, as the buffer is zero-filled past the received text.
    uint8_t bytes[kLineSize];
    uint32_t n = 0;
    while (n < count && at(start + n) != 0) {
        bytes[n] = at(start + n);
        ++n;
    }
    return fromBytes(bytes, n);
}

namespace {

// Items whose value is one character minus '0'. E and O count only in the form "ATE=" / "ATO=".
uint8_t* digitField(ModemSettings& record, uint8_t letter, bool withEquals) {
    switch (letter) {
    case 'C': return &record.atC;
    case 'G': return &record.atG;
    case 'H': return &record.atH;
    case 'K': return &record.atK;
    case 'M': return &record.atM;
    case 'Q': return &record.atQ;
    case 'R': return &record.atR;
    case 'S': return &record.atS;
    case 'X': return &record.atX;
    case 'E': return withEquals ? &record.atE : nullptr;
    case 'O': return withEquals ? &record.atO : nullptr;
    default: return nullptr;
    }
}

} // namespace

// Looks for "AT" at each position and advances by the length of the item found. Fields whose item
// does not appear keep their former values.
void StepState::parseSettingsListing(ModemSettings& record, ListingVariant variant) const {
    const bool masterSide = variant == ListingVariant::MasterSide;
    uint32_t p = 0;
    while (p < lineIndex) {
        if (at(p) != 'A' || at(p + 1) != 'T') {
            ++p;
            continue;
        }
        const uint8_t letter = at(p + 2);
        const uint8_t value = at(p + 4);
        if (uint8_t* field = digitField(record, letter, at(p + 3) == '=')) {
            *field = static_cast<uint8_t>(value - '0');
            p += 5;
        } else if (letter == 'L') {
            record.atL = value;
            // An unknown code is kept in atL but leaves baudIndex as it was.
            if (auto index = baudIndexOfCode(value)) {
                record.baudIndex = *index;
            }
            p += 5;
        } else if (letter == 'D') {
            record.bondAddress = textAt(p + 4, kBondAddressLength);
            record.bondAddressPlain = withoutDashes(record.bondAddress);
            // 4 for "ATD=", 14 for the address and 1 for the separator.
            p += 19;
        } else if (letter == 'N') {
            // Jumping over the text keeps an "AT" inside a name from being read as another item.
            p += parseTextItem(p, kNameSearch, kNameKept, record.name);
        } else if (letter == 'P') {
            p += masterSide ? parseTextItem(p, kNameSearch, kNameKept, record.pinCode)
                            : parseTextItem(p, kPinSearch, kPinSearch, record.pinCode);
        } else {
            ++p;
        }
    }
}

uint32_t StepState::parseTextItem(uint32_t p, uint32_t search, uint32_t kept,
                                  std::wstring& text) const {
    // For "ATN=ABC," length becomes 3 and the result is 8, just past the comma. Without a comma
    // the search stops at its limit, and at most kept characters are stored.
    uint32_t length = 0;
    while (length < search && at(p + 4 + length) != ',') {
        ++length;
    }
    text = textAt(p + 4, std::min(length, kept));
    return 4 + length + 1;
}

void StepState::parseAddressReply(ModemSettings& record) const {
    uint32_t length = 0;
    while (length < kAddressReplyMax && at(length) != kCarriageReturn && at(length) != 0) {
        ++length;
    }
    record.address = textAt(0, length);
}

void StepState::sendCommand(const uint8_t* text, uint32_t length) {
    lastCommand.fill(0);
    // One byte stays zero so that strncmp finds the end of the command.
    std::memcpy(lastCommand.data(), text, std::min(length, kLastCommandSize - 1));
    // One place in out is reserved for the carriage return, so the longest command sent has
    // kMaxCommandLength - 1 bytes.
    if (length >= kMaxCommandLength) {
        return;
    }
    uint8_t out[kMaxCommandLength];
    std::memcpy(out, text, length);
    out[length] = kCarriageReturn;
    // Both resets come before the write, so neither old text nor an earlier OK can pass for the
    // answer to this command.
    clearBuffer();
    stepDone = false;
    if (trace) {
        trace(Direction::Sent, std::string_view(reinterpret_cast<const char*>(text), length));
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
    // Tested before the limit, so a reply that has arrived wins over an expired wait. Reading the
    // flag consumes it.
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
    // Restarted so that the next step measures its limit from here.
    tickCount = 0;
    return true;
}

StepState::OkWait StepState::okWaitStep(int32_t limit, PollMode mode) {
    if (stepDone) {
        stepDone = false;
        return OkWait::Confirmed;
    }
    // Gives up on reaching the limit, while waitStep still waits at that tick.
    if (tickCount >= limit) {
        return OkWait::GaveUp;
    }
    // Tick 0 is a multiple of any period, so the mode decides whether to poll at once. sendCommand
    // leaves tickCount alone, so polling does not postpone the limit. A second call at the same
    // tick would send again.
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

// The end of the walk is tested first, even with waitForOk set. Otherwise the flag yields one
// OkWait and is cleared, so the next call gives Again.
StepState::After StepState::afterWalk(uint8_t entries) {
    if (saveIndex == entries) {
        return After::Over;
    }
    if (waitForOk) {
        waitForOk = false;
        return After::OkWait;
    }
    return After::Again;
}
