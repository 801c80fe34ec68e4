#pragma once
// How a page talks to one modem.
//
// Half duplex: the page sends one command line, waits for the reply, decides what to send next.
// Three parts, all on the user-interface thread:
//  - drain(): moves new bytes from the port's receive ring into the line buffer; at each line
//    feed the rule of the current step inspects the buffer (it always compares the *start* of
//    the buffer, which holds everything since the last clear) and may set stepDone.
//  - the page's tick handler (every 10 ms) performs the action of the current step using the
//    step shapes below, then calls endTick(). Every received byte resets tickCount, so limits
//    count ticks of silence.
//  - sendCommand()/sendCommandText(): write one line (CR-terminated), clear the buffer and
//    stepDone.
// Nothing here allocates per byte or per line.

#include "protocol/modem_port.h"
#include "protocol/modem_settings.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Step numbers that carry the same receive rule on every page.
namespace steps {
inline constexpr uint8_t kIdle = 0;
inline constexpr uint8_t kEchoThenOk = 2;
inline constexpr uint8_t kListing = 4;
inline constexpr uint8_t kCountReset = 6;
inline constexpr uint8_t kFirstReply = 7;
inline constexpr uint8_t kOkWait = 14;
} // namespace steps

// The pairing page's master side reads the "P" item with the limits of the "N" item.
enum class ListingVariant { Standard, MasterSide };

// When an OK wait repeats "AT": at every multiple of 100 ticks including 0, or only at non-zero
// multiples.
enum class PollMode { IncludingZero, NonZeroOnly };

class StepState {
public:
    static constexpr uint32_t kLineSize = 4096;
    static constexpr uint32_t kLastCommandSize = 20;
    static constexpr uint32_t kMaxCommandLength = 40; // commands this long or longer are not sent
    static constexpr int32_t kPollPeriod = 100;

    explicit StepState(ModemPort& port) : port_(&port) {}

    // Receive side ---------------------------------------------------------------------------

    // Moves every unread ring byte into the line buffer; calls onLine() after each line feed.
    template <class OnLine>
    void drain(OnLine&& onLine);
    // Drain applying only the shared rules (for steps that have no page rule).
    void drainSharedRules(bool readEchoOn);

    // Applies the shared rule of the current step; false when the step has no shared rule.
    bool applySharedRule(bool readEchoOn);
    void ruleDiscard();
    void ruleEchoThenOk();
    void ruleListing();
    void ruleCountReset();
    void ruleFirstReply(bool readEchoOn);
    void ruleOkAndClear();

    bool bufferBeginsWith(std::string_view text) const;
    // strncmp semantics: compares at most n characters of lastCommand, up to its terminator.
    bool bufferBeginsWithCommand(uint32_t n) const;
    void clearBuffer();

    // The bytes received since the last clear, in order (without the zero padding).
    std::string_view bufferText() const;

    // Parsers ---------------------------------------------------------------------------------

    void parseSettingsListing(ModemSettings& record,
                              ListingVariant variant = ListingVariant::Standard) const;
    void parseAddressReply(ModemSettings& record) const;

    // Sending ---------------------------------------------------------------------------------

    void sendCommand(const uint8_t* text, uint32_t length);
    void sendCommand(std::string_view text);
    void sendCommandText(std::wstring_view text);

    // Step shapes -----------------------------------------------------------------------------

    enum class Wait { Pending, Done, TimedOut };
    // Done clears stepDone; TimedOut when tickCount is above the limit.
    Wait waitStep(int32_t limit);
    // True (and tickCount = 0) once tickCount is above the limit.
    bool pauseStep(int32_t limit);

    enum class OkWait { Pending, Confirmed, GaveUp };
    // Confirmed clears stepDone; GaveUp once tickCount reaches the limit; otherwise sends "AT"
    // at the multiples of kPollPeriod that the mode allows.
    OkWait okWaitStep(int32_t limit, PollMode mode);

    // Walk of changed settings: call resetWalk() at its start, walkPass() in the walk step and
    // afterWalk() in the after-walk step once its pause is over (pauseStep).
    void resetWalk();
    enum class Pass { NotYet, Sent, Skipped };
    // When tickCount is above passLimit: examines entry saveIndex with prepare(index), which
    // returns the command to send (and may set waitForOk), or nothing.
    template <class Prepare>
    Pass walkPass(int32_t passLimit, uint8_t entries, Prepare&& prepare);
    enum class After { Over, OkWait, Again };
    After afterWalk(uint8_t entries);

    // The read-back every page runs after Port Open: "AT" and its reply (steps 1-2; after 100
    // silent ticks it goes on all the same), "ATI1" and the listing (3-4, 300), a 20-tick pause
    // (5), "ATB?" and the address line (6-7, 100). Performs the current step when it is one of
    // these and says what the page must follow up; the follow-ups differ per page. Time-outs
    // leave tickCount at 0. Step 6 sets sequenceMode to addressMode when the page has one.
    enum class ReadBack {
        Running,
        ListingArrived,
        ListingTimedOut,
        AddressArrived,
        AddressTimedOut,
        OtherStep
    };
    ReadBack readBackStep(std::optional<uint8_t> addressMode);
    static constexpr int32_t kAttentionWait = 100;
    static constexpr int32_t kListingWait = 300;
    static constexpr int32_t kAddressPause = 20;
    static constexpr int32_t kAddressWait = 100;

    // Called at the end of every tick, in every step.
    void endTick() { ++tickCount; }

    // State -----------------------------------------------------------------------------------

    uint32_t ringReadIndex = 0;
    std::array<uint8_t, kLineSize> line{};
    uint32_t lineIndex = 0;
    std::array<char, kLastCommandSize> lastCommand{};
    uint8_t step = 0;
    uint8_t sequenceMode = 0;
    bool stepDone = false;
    uint8_t lineCount = 0;
    int32_t tickCount = 0;
    uint8_t saveIndex = 0;
    uint8_t lastSaveIndex = 0;
    bool waitForOk = false;

    ModemPort& port() const { return *port_; }

private:
    ReadBack awaited(int32_t limit, ReadBack arrived, ReadBack timedOut);
    // Stores one received byte; true when it completed a line.
    bool storeByte(uint8_t byte);
    uint8_t at(uint32_t position) const { return position < kLineSize ? line[position] : 0; }
    std::wstring textAt(uint32_t start, uint32_t count) const;
    // Reads a comma-ended text item at p; returns how far the scan moves on.
    uint32_t parseTextItem(uint32_t p, uint32_t search, uint32_t kept, std::wstring& text) const;

    ModemPort* port_;
};

template <class OnLine>
void StepState::drain(OnLine&& onLine) {
    const uint32_t end = port_->ringWriteIndex() % ModemPort::kRingSize;
    while (ringReadIndex != end) {
        const uint8_t byte = port_->ringByte(ringReadIndex);
        ringReadIndex = (ringReadIndex + 1) % ModemPort::kRingSize;
        if (storeByte(byte)) {
            onLine();
        }
    }
}

template <class Prepare>
StepState::Pass StepState::walkPass(int32_t passLimit, uint8_t entries, Prepare&& prepare) {
    if (tickCount <= passLimit) {
        return Pass::NotYet;
    }
    tickCount = 0;
    std::optional<std::wstring> command;
    if (saveIndex < entries) {
        command = prepare(saveIndex);
        if (command) {
            ++saveIndex;
        }
    }
    Pass result;
    if (saveIndex != lastSaveIndex && command) {
        lineCount = 0;
        sendCommandText(*command);
        result = Pass::Sent;
    } else {
        ++saveIndex;
        result = Pass::Skipped;
    }
    lastSaveIndex = saveIndex;
    return result;
}
