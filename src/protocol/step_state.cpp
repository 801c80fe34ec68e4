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

bool StepState::storeByte(uint8_t byte) {
    line[lineIndex] = byte;
    lineIndex = (lineIndex + 1) % kLineSize;
    tickCount = 0;
    return byte == kLineFeed;
}

void StepState::drainSharedRules(bool readEchoOn) {
    drain([&] { applySharedRule(readEchoOn); });
}

bool StepState::applySharedRule(bool readEchoOn) {
    switch (step) {
    case steps::kIdle:
        ruleDiscard();
        return true;
    case steps::kEchoThenOk:
        ruleEchoThenOk();
        return true;
    case steps::kListing:
        ruleListing();
        return true;
    case steps::kCountReset:
        ruleCountReset();
        return true;
    case steps::kFirstReply:
        ruleFirstReply(readEchoOn);
        return true;
    case steps::kOkWait:
        ruleOkAndClear();
        return true;
    default:
        return false;
    }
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
    clearBuffer();
}

bool StepState::bufferBeginsWith(std::string_view text) const {
    return text.size() <= kLineSize && std::memcmp(line.data(), text.data(), text.size()) == 0;
}

bool StepState::bufferBeginsWithCommand(uint32_t n) const {
    return std::strncmp(reinterpret_cast<const char*>(line.data()), lastCommand.data(), n) == 0;
}

void StepState::clearBuffer() {
    line.fill(0);
    lineIndex = 0;
}

std::string_view StepState::bufferText() const {
    return {reinterpret_cast<const char*>(line.data()), lineIndex};
}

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

void StepState::parseSettingsListing(ModemSettings& record, ListingVariant variant) const {
    const uint32_t pinSearch = variant == ListingVariant::MasterSide ? kNameSearch : kPinSearch;
    const uint32_t pinKept = variant == ListingVariant::MasterSide ? kNameKept : kPinSearch;
    uint32_t p = 0;
    while (p < lineIndex) {
        if (at(p) != 'A' || at(p + 1) != 'T') {
            ++p;
            continue;
        }
        const uint8_t value = static_cast<uint8_t>(at(p + 4) - '0');
        switch (at(p + 2)) {
        case 'C':
            record.atC = value;
            p += 5;
            break;
        case 'G':
            record.atG = value;
            p += 5;
            break;
        case 'H':
            record.atH = value;
            p += 5;
            break;
        case 'K':
            record.atK = value;
            p += 5;
            break;
        case 'M':
            record.atM = value;
            p += 5;
            break;
        case 'Q':
            record.atQ = value;
            p += 5;
            break;
        case 'R':
            record.atR = value;
            p += 5;
            break;
        case 'S':
            record.atS = value;
            p += 5;
            break;
        case 'X':
            record.atX = value;
            p += 5;
            break;
        case 'E':
        case 'O':
            if (at(p + 3) != '=') {
                ++p;
                break;
            }
            (at(p + 2) == 'E' ? record.atE : record.atO) = value;
            p += 5;
            break;
        case 'L':
            record.atL = at(p + 4);
            if (auto index = baudIndexOfCode(record.atL)) {
                record.baudIndex = *index;
            }
            p += 5;
            break;
        case 'D':
            record.bondAddress = textAt(p + 4, kBondAddressLength);
            record.bondAddressPlain = withoutDashes(record.bondAddress);
            p += 19;
            break;
        case 'N':
        case 'P': {
            const bool isName = at(p + 2) == 'N';
            const uint32_t search = isName ? kNameSearch : pinSearch;
            const uint32_t kept = isName ? kNameKept : pinKept;
            uint32_t length = 0;
            while (length < search && at(p + 4 + length) != ',') {
                ++length;
            }
            (isName ? record.name : record.pinCode) = textAt(p + 4, std::min(length, kept));
            p += 4 + length + 1;
            break;
        }
        default:
            ++p;
            break;
        }
    }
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
    std::memcpy(lastCommand.data(), text, std::min(length, kLastCommandSize - 1));
    if (length >= kMaxCommandLength) {
        return;
    }
    uint8_t out[kMaxCommandLength];
    std::memcpy(out, text, length);
    out[length] = kCarriageReturn;
    clearBuffer();
    stepDone = false;
    port_->write(out, length + 1);
}

void StepState::sendCommand(std::string_view text) {
    sendCommand(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()));
}

void StepState::sendCommandText(std::wstring_view text) {
    sendCommand(toUtf8(text));
}

StepState::Wait StepState::waitStep(int32_t limit) {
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
    tickCount = 0;
    return true;
}

StepState::OkWait StepState::okWaitStep(int32_t limit, PollMode mode) {
    if (stepDone) {
        stepDone = false;
        return OkWait::Confirmed;
    }
    if (tickCount >= limit) {
        return OkWait::GaveUp;
    }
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
    if (saveIndex == entries) {
        return After::Over;
    }
    if (waitForOk) {
        waitForOk = false;
        return After::OkWait;
    }
    return After::Again;
}
