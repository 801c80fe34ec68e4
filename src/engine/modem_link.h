#pragma once
// One modem line as the tool talks to it: the line's command traffic (StepState), the wanted
// and read settings of the modem on it, and the walk being run.
//
// Two pacings of the same tables. Specified keeps every pause and limit tick for tick, as the
// window has always spoken to the modem. ReplyDriven ends a pause as soon as the reply to what
// was sent has come: an "OK" for a command the modem confirms, and for a command without a reply
// of its own a fence ("ATB?", answered by every modem whatever its echo and result codes) sent
// right after it; the limits stay as ceilings. Both send the same commands in the same order,
// fences aside.
//
// A driver feeds it time and bytes: tick() every 10 ms (a window's timer, a test's loop, a
// command-line program's poll loop), dataArrived() when the port's ring has new bytes (or
// received() with bytes read from a bare pipe), lineLost() when the line went away. The link
// runs the current walk's step table and tells its observer how steps ended; it owns no window
// and shows nothing.

#include "engine/step_state.h"
#include "engine/walk.h"
#include "protocol/byte_pipe.h"
#include "protocol/modem_port.h"
#include "protocol/modem_settings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

enum class Outcome : uint8_t {
    Done,     // the step did what it waits for (or its pause is over)
    TimedOut, // silence passed the step's limit
    GaveUp,   // the last of the step's tries timed out
    Reopen,   // a line setting was changed: the port must be reopened (see reopenReason)
    LineLost, // the line went away while the walk ran
};

struct StepEvent {
    WalkId walk;
    StepId step;
    Outcome outcome;
};

enum class InquiryLine : uint8_t { Header, Device, End };

class LinkObserver {
public:
    virtual ~LinkObserver() = default;
    // A step that reports ended; the link has already moved on to the step it leads to.
    virtual void stepEnded(const StepEvent& event) = 0;
    // An entry with a row to list is being sent.
    virtual void entryAnnounced(const char* /*row*/) {}
    // Lines of a search's output, as received (line end included).
    virtual void inquiryLineArrived(InquiryLine /*kind*/, std::string_view /*line*/) {}
    // Lines arriving while the link is idle in terminal mode.
    virtual void terminalLineArrived(std::string_view /*line*/) {}
    // A fence was sent after the command before it (reply-driven pacing only).
    virtual void fenceSent() {}
    // An entry's command is going out; then (reply-driven pacing) its "OK" or the fence after
    // it was answered: the modem has dealt with it, whether or not it took the value.
    virtual void entrySent(const Entry& /*entry*/) {}
    virtual void entryAnswered(const Entry& /*entry*/) {}
};

enum class Pacing : uint8_t { Specified, ReplyDriven };

struct LinkConfig {
    // The pairing page's master side reads the listing's "P" item with the "N" item's limits.
    ListingVariant variant = ListingVariant::Standard;
    // The sequence mode the address request begins, where the page keeps one, and the one the
    // address's arrival leaves.
    std::optional<uint8_t> addressMode{};
    std::optional<uint8_t> modeAfterAddress{};
    Pacing pacing = Pacing::Specified;
};

class ModemLink {
public:
    // Ticks of silence after a fence's address before its "OK" is no longer waited for.
    static constexpr int32_t kFenceOkTicks = 5;

    ModemLink(ModemPort& port, LinkConfig config = {});
    ModemLink(BytePipe& pipe, LinkConfig config = {});
    ModemLink(const ModemLink&) = delete;
    ModemLink& operator=(const ModemLink&) = delete;

    void setObserver(LinkObserver* observer) { observer_ = observer; }

    // Starts a walk at its first step (a walk without steps leaves the link idle in its mode).
    void start(const Walk& walk);
    // Ends whatever runs; the link is idle.
    void stop();
    // Sends one raw line in terminal mode; what comes back goes to terminalLineArrived().
    void sendTerminalLine(std::string_view bytes);

    void tick();
    // Performs the current step without counting a tick: in reply-driven pacing a driver calls
    // it as soon as bytes came, so a step whose reply is in goes on at once. True when the link
    // moved to another step.
    bool advance();
    void dataArrived();
    void received(const uint8_t* bytes, uint32_t count);
    void lineLost();

    bool idle() const { return steps_.step == 0; }
    bool running(const Walk& walk) const { return walk_ == &walk && !idle(); }
    const Walk* walk() const { return walk_; }
    // The current step, or nullptr when idle.
    const Step* step() const;

    // The current step's id (Idle when idle) and the page's sequence mode.
    StepId stepId() const;
    uint8_t sequenceMode() const { return steps_.sequenceMode; }
    // Sees every line sent and received, without line ends.
    using Trace = std::function<void(StepState::Direction, std::string_view)>;
    void setTrace(Trace trace);
    // The same lines as they went over the wire, line ends included.
    void setWireTrace(Trace trace) { steps_.trace = std::move(trace); }
    // Sends one command line outside any walk (a probe's request); replies are not ruled on.
    void sendCommand(std::string_view command) { steps_.sendCommand(command); }
    ModemSettings& wanted() { return wanted_; }
    ModemSettings& read() { return read_; }
    const ModemSettings& wanted() const { return wanted_; }
    const ModemSettings& read() const { return read_; }
    const LinkConfig& config() const { return config_; }
    void setPacing(Pacing pacing) { config_.pacing = pacing; }
    void setVariant(ListingVariant variant) { config_.variant = variant; }
    // Nothing sent is still being answered (always so in the specified pacing): the line is
    // free for whatever comes next.
    bool settled() const { return !replyDriven() || replyIn(); }

    Reopen reopenReason() const { return reopen_; }
    // What the check after programming found missing, as the texts that name the settings.
    const std::vector<const char*>& notTaken() const { return notTaken_; }

private:
    // What the reply-driven pacing waits for after a command.
    enum class Awaiting : uint8_t { Nothing, Ok, Fence };

    void perform(const Step& step);
    bool replyDriven() const { return config_.pacing == Pacing::ReplyDriven; }
    // Reply-driven: nothing sent is still unanswered.
    bool replyIn() const { return replyDriven() && (awaiting_ == Awaiting::Nothing || replied_); }
    // A pause step's end: its limit passed, or (reply-driven) the reply is in.
    bool paused(int32_t limit);
    void sent(bool walkGoesOn);
    void fence();
    void await(Awaiting what);
    void watchReply();
    void replyCame();
    // Reply-driven: after a reply with data, a fence makes sure its last lines are in before
    // anything else is sent.
    void fenceAfterData(const Step& step);
    void performWait(const Step& step);
    void performEntryPass(const Step& step);
    void performEntryPause(const Step& step);
    void go(StepId id);
    void finish(const Step& step);
    void report(const Step& step, Outcome outcome);
    void take(Take what);
    void lineArrived();
    void inquiryRule();
    std::optional<std::wstring> prepareEntry(uint8_t index, bool refuseControlText);

    StepState steps_;
    LinkConfig config_;
    ModemSettings wanted_;
    ModemSettings read_;
    const Walk* walk_ = nullptr;
    LinkObserver* observer_ = nullptr;
    uint8_t retries_ = 0;
    Reopen reopen_ = Reopen::None;
    std::vector<const char*> notTaken_;
    const Entry* lastEntry_ = nullptr;
    const Entry* answering_ = nullptr; // the entry the awaited reply answers
    Awaiting awaiting_ = Awaiting::Nothing;
    bool replied_ = false;
    bool fenceAddressSeen_ = false; // ...and with result codes on, its "OK" is still to come
    bool codesOn_ = false;          // whether the modem sends result codes, as far as we know
};

// The pairing's targets (bond address, role, name, PIN code) that `listed` does not show, as
// the texts that name them, in that order. Addresses compare without regard to case.
std::vector<const char*> settingsNotTaken(const ModemSettings& wanted, const ModemSettings& listed);
