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

#include "engine/receive_rule.h"
#include "engine/reply_parsers.h"
#include "protocol/byte_pipe.h"
#include "protocol/modem_port.h"
#include "protocol/modem_settings.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

// When an OK wait repeats "AT": at every multiple of 100 ticks including 0, or only at non-zero
// multiples.
enum class PollMode { IncludingZero, NonZeroOnly };

class StepState {
public:
    static constexpr uint32_t kLineSize = 4096;
    static constexpr uint32_t kLastCommandSize = 20;
    static constexpr uint32_t kMaxCommandLength = 40; // commands this long or longer are not sent
    static constexpr int32_t kPollPeriod = 100;

    // A port's receive ring is drained with drain(); a bare pipe's bytes come in by receive().
    explicit StepState(ModemPort& port) : pipe_(&port), ring_(&port) {}
    explicit StepState(BytePipe& pipe) : pipe_(&pipe) {}

    // Sees every command line sent and every line received as it went over the wire, line ends
    // included.
    enum class Direction { Sent, Received };
    std::function<void(Direction, std::string_view)> trace;

    // Receive side ---------------------------------------------------------------------------

    // Moves every unread ring byte into the line buffer; calls onLine() after each line feed.
    template <class OnLine>
    void drain(OnLine&& onLine);
    // Stores bytes pushed by the line's reader; calls onLine() after each line feed.
    template <class OnLine>
    void receive(const uint8_t* bytes, uint32_t count, OnLine&& onLine);
    // Drains the ring applying `rule` at each line.
    void drainWithRule(Rule rule, bool readEchoOn);
    // Applies one of the shared rules; false for a rule that is not StepState's (None, Inquiry).
    bool applyRule(Rule rule, bool readEchoOn);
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

private:
    // Stores one received byte; true when it completed a line.
    bool storeByte(uint8_t byte);
    void traceLine();
    // The whole buffer, zero padding included: the parsers may read past lineIndex.
    std::string_view wholeBuffer() const;

    BytePipe* pipe_;
    const ModemPort* ring_ = nullptr;
    uint32_t lineStart_ = 0; // where the line being received began, for the trace
};

template <class OnLine>
void StepState::drain(OnLine&& onLine) {
    if (ring_ == nullptr) {
        return;
    }
    const uint32_t end = ring_->ringWriteIndex() % ModemPort::kRingSize;
    while (ringReadIndex != end) {
        const uint8_t byte = ring_->ringByte(ringReadIndex);
        ringReadIndex = (ringReadIndex + 1) % ModemPort::kRingSize;
        if (storeByte(byte)) {
            traceLine();
            onLine();
        }
    }
}

template <class OnLine>
void StepState::receive(const uint8_t* bytes, uint32_t count, OnLine&& onLine) {
    for (uint32_t i = 0; i < count; ++i) {
        if (storeByte(bytes[i])) {
            traceLine();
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
