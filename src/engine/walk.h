#pragma once
// A walk is a table of named steps; one runner (ModemLink) walks every table. Each step says
// what it does on a tick (its action), which receive rule applies to lines arriving while it
// is current, its limit in ticks of silence, and where it goes on success, on time-out and, in
// a walk of changed settings, when a confirmation is due or the next entry follows. Steps keep
// the number the sequences have always used beside their name: what a link shows as its step.

#include "engine/entries.h"
#include "engine/receive_rule.h"

#include <cstdint>
#include <span>
#include <string_view>

enum class StepId : uint8_t {
    Idle,
    // Read-back after Port Open.
    Attention,
    AttentionWait,
    ListingAsk,
    ListingWait,
    AddressPause,
    AddressAsk,
    AddressWait,
    Closing,
    // Walks of changed settings.
    WalkStart,
    QuietPause,
    SaveEntry,
    EntryPause,
    OkWait,
    FinalPause,
    // Search and its end.
    InquiryPause,
    InquiryWait,
    CancelSearch,
    // The check after pairing.
    CheckAsk,
    CheckWait,
    WatchLink,
    // Result codes on, before a walk that waits for confirmations.
    CodesOn,
    CodesOnPause,
};

// What a step does on each tick.
enum class Action : uint8_t {
    Send,       // sends `command`, goes to `next`
    Wait,       // until the rule ends the step (next) or silence passes `limit` (timedOut)
    Pause,      // until silence passes `limit`; then sends `command` if any, goes to `next`
    OkWait,     // for "OK", polling with "AT", until `limit`; goes to `next` either way
    WalkStart,  // starts the entries; a quiet modem is first told to confirm (to `confirm`)
    EntryPass,  // one entry per pass, after `limit` ticks of silence; then `next`
    EntryPause, // after `limit`: walk over (next), confirmation due (confirm), or again
    Watch,      // until the line holds `command`: goes to `next`
    Close,      // the port must be closed: reported once, then `next`
};

// What a step that ends with a reply takes from it.
enum class Take : uint8_t { Nothing, Listing, Address, CheckedListing };

namespace stepflag {
inline constexpr uint16_t kResetTicks = 1 << 0;  // before sending; on time-out; on walk over
inline constexpr uint16_t kResetLines = 1 << 1;  // before sending
inline constexpr uint16_t kAddressMode = 1 << 2; // the link's address mode begins
inline constexpr uint16_t kReport = 1 << 3;      // the observer hears of its end
inline constexpr uint16_t kEndsMode = 1 << 4;    // the sequence mode ends with the walk
inline constexpr uint16_t kPollNonZero = 1 << 5; // OK wait polls at non-zero multiples only
inline constexpr uint16_t kSkipStays = 1 << 6;   // a pass with nothing to send stays put
inline constexpr uint16_t kRefuseControlText = 1 << 7;
inline constexpr uint16_t kQuietFirst = 1 << 8; // WalkStart checks the modem's result codes
} // namespace stepflag

struct Step {
    StepId id;
    uint8_t number;
    Action action;
    Rule rule = Rule::None;
    std::string_view command{};
    int32_t limit = 0;
    StepId next = StepId::Idle;
    StepId timedOut = StepId::Idle;
    StepId confirm = StepId::Idle;
    StepId again = StepId::Idle;
    Take take = Take::Nothing;
    uint8_t tries = 0; // Wait: time-outs before timedOut is taken; earlier ones go to `again`
    uint16_t flags = 0;
};

enum class WalkId : uint8_t {
    ReadBack,
    Reread,
    Save,
    FactoryReset,
    ProgramSlave,
    ProgramMaster,
    Check,
    WatchLink,
    Search,
    CancelSearch,
    Connect,
    Terminal,
    ResultCodesOn,
};

struct Walk {
    WalkId id;
    std::string_view name;
    std::span<const Step> steps;
    Entries entries{};
    int mode = -1; // the sequence mode the walk sets when it starts; -1 keeps the current one
};

// Sequence modes: which conversation a page is in.
namespace modes {
enum : uint8_t {
    kNone = 0,
    kTerminal = 1,
    kReadBack = 2,
    kAddressRead = 13,
    kDeviceSearch = 17,
    kSearchEnd = 18,
};
} // namespace modes

namespace walks {
extern const Walk kReadBack;      // after Port Open: "AT", the listing, the address
extern const Walk kReread;        // the listing again, after a save
extern const Walk kSave;          // changed settings, then the re-read
extern const Walk kFactoryReset;  // the same walk, with factory values wanted
extern const Walk kProgramSlave;  // pair programming, slave side
extern const Walk kProgramMaster; // pair programming, master side
extern const Walk kCheck;         // the listing read back after programming
extern const Walk kWatchLink;     // the slave side, while the master is checked
extern const Walk kSearch;        // master, auto-connect off, then the inquiry
extern const Walk kCancelSearch;
extern const Walk kConnect;
extern const Walk kTerminal;      // raw lines, shown as they come
extern const Walk kResultCodesOn; // "ATQ0" and a pause: a quiet modem can then confirm
} // namespace walks

// The step of `walk` with the number, or nullptr.
const Step* findStep(const Walk& walk, uint8_t number);
const Step* findStep(const Walk& walk, StepId id);
// The step's name as the tables spell it ("ListingWait"), for messages and traces.
std::string_view stepName(StepId id);
