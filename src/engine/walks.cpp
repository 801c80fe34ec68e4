// The walks, as the modem has always been spoken to. Limits count ticks (10 ms) of silence.

#include "engine/walk.h"

#include "protocol/at_commands.h"

#include <array>

namespace {

using namespace stepflag;

// Read-back and re-read -------------------------------------------------------------------------

constexpr int32_t kAttentionWait = 100;
// Three seconds of silence, not of total time: a received byte sets the tick count back to 0, so a
// long listing may take longer as long as no gap in it passes 300 ticks.
constexpr int32_t kListingWait = 300;
constexpr int32_t kAddressPause = 20;
constexpr int32_t kAddressWait = 100;
// With 2, the first silent listing wait goes back to Attention and the second goes on to Closing.
constexpr uint8_t kListingTries = 2;

// Shared by the read-back, the re-read and the save. Its next names a StepId, not a position, so
// each table that holds it needs a ListingWait of its own, and that step decides what silence
// leads to.
constexpr Step kListingAsk{.id = StepId::ListingAsk,
                           .number = 3,
                           .action = Action::Send,
                           .command = at::kListSettings,
                           .next = StepId::ListingWait,
                           .flags = kResetTicks | kResetLines};

// A modem that never answers costs 100 ticks in AttentionWait and 300 in ListingWait, twice over:
// about 800 ticks, or 8 seconds, before Closing. Once a listing has come, a silent AddressWait
// goes to Closing at its first time-out, because it sets no tries.
const std::array kReadBackSteps{
    Step{.id = StepId::Attention,
         .number = 1,
         .action = Action::Send,
         .command = at::kAttention,
         .next = StepId::AttentionWait,
         .flags = kResetTicks},
    // The listing is asked for even without an "OK".
    Step{.id = StepId::AttentionWait,
         .number = 2,
         .action = Action::Wait,
         .rule = Rule::EchoThenOk,
         .limit = kAttentionWait,
         .next = StepId::ListingAsk,
         .timedOut = StepId::ListingAsk},
    kListingAsk,
    // A silent modem is asked once more from "AT", without a word, before the port is closed.
    Step{.id = StepId::ListingWait,
         .number = 4,
         .action = Action::Wait,
         .rule = Rule::Listing,
         .limit = kListingWait,
         .next = StepId::AddressPause,
         .timedOut = StepId::Closing,
         .again = StepId::Attention,
         .take = Take::Listing,
         .tries = kListingTries,
         .flags = kResetTicks | kReport},
    Step{.id = StepId::AddressPause,
         .number = 5,
         .action = Action::Pause,
         .limit = kAddressPause,
         .next = StepId::AddressAsk},
    Step{.id = StepId::AddressAsk,
         .number = 6,
         .action = Action::Send,
         .rule = Rule::CountReset,
         .command = at::kOwnAddress,
         .next = StepId::AddressWait,
         .flags = kResetTicks | kResetLines | kAddressMode},
    Step{.id = StepId::AddressWait,
         .number = 7,
         .action = Action::Wait,
         .rule = Rule::FirstReply,
         .limit = kAddressWait,
         .next = StepId::Idle,
         .timedOut = StepId::Closing,
         .take = Take::Address,
         .flags = kResetTicks | kReport},
    Step{.id = StepId::Closing, .number = 30, .action = Action::Close, .flags = kReport},
};

// After a save: silent when no listing comes, the controls stay as the save left them.
constexpr Step kRereadWait{.id = StepId::ListingWait,
                           .number = 4,
                           .action = Action::Wait,
                           .rule = Rule::Listing,
                           .limit = kListingWait,
                           .next = StepId::Idle,
                           .timedOut = StepId::Idle,
                           .take = Take::Listing,
                           .flags = kResetTicks | kReport};

// This table has no Closing step, so its wait must end in Idle on success and on time-out alike.
const std::array kRereadSteps{kListingAsk, kRereadWait};

// Walks of changed settings ---------------------------------------------------------------------

template <size_t N, size_t M>
constexpr std::array<Step, N + M> joined(const std::array<Step, N>& a,
                                         const std::array<Step, M>& b) {
    // The braces matter: id, number and action have no defaults in Step, so they are zeroed here
    // before the loops overwrite every element.
    std::array<Step, N + M> all{};
    for (size_t i = 0; i < N; ++i) {
        all[i] = a[i];
    }
    for (size_t i = 0; i < M; ++i) {
        // The second table starts at index N. Joining the one step of kSearchStart with the three
        // of an entry loop puts the loop at 1 to 3.
        all[N + i] = b[i];
    }
    return all;
}

// One entry per pass, a pause after each, an OK wait where an entry must be confirmed.
struct EntryLoop {
    uint8_t first; // the entry step's number; the pause and the OK wait follow it
    int32_t pass;
    // Flags of the entry step; kSkipStays here lets an entry with nothing to send go by without
    // the pause.
    uint16_t passFlags;
    int32_t pause;
    StepId over; // where the walk goes once every entry is done
    // Carried by the pause step, since that is where the end of the walk is found.
    uint16_t overFlags;
    // Reaching this limit does not stop the walk: the OK wait goes on to the next entry, confirmed
    // or not.
    int32_t okWait;
    uint16_t okWaitFlags;
};

// The three steps form a cycle: the entry step leads to the pause, and the pause leads to `over`,
// to the OK wait or back to the entry step. A first number of 12 gives 12, 13 and 14. The step ids
// are fixed, so a table can hold one such loop only: findStep() by id would never reach a second.
constexpr std::array<Step, 3> entryLoop(const EntryLoop& l) {
    // The casts below are required: first + 1 is an int, and a braced initialiser refuses to
    // narrow it to uint8_t.
    return {
        Step{.id = StepId::SaveEntry,
             .number = l.first,
             .action = Action::EntryPass,
             .limit = l.pass,
             .next = StepId::EntryPause,
             .flags = l.passFlags},
        Step{.id = StepId::EntryPause,
             .number = static_cast<uint8_t>(l.first + 1),
             .action = Action::EntryPause,
             .limit = l.pause,
             .next = l.over,
             .confirm = StepId::OkWait,
             .again = StepId::SaveEntry,
             .flags = l.overFlags},
        Step{.id = StepId::OkWait,
             .number = static_cast<uint8_t>(l.first + 2),
             .action = Action::OkWait,
             .rule = Rule::OkAndClear,
             .limit = l.okWait,
             .next = StepId::SaveEntry,
             .flags = l.okWaitFlags},
    };
}

// The values in which the walks of one shape differ. They are filled by position below, so a field
// moved here silently changes its meaning there. Note that okWaitFlags comes before passFlags,
// unlike the order in EntryLoop.
struct WalkTiming {
    int32_t quietPause;
    int32_t pass;
    int32_t entryPause;
    int32_t okWait;
    uint16_t okWaitFlags;
    uint16_t passFlags;
};

// A pause ends when the count is above its limit, so 10 lets the walk go on at a count of 11.
constexpr int32_t kFinalPause = 10;

// Save and pair programming: a quiet modem is first told to confirm; a short pause at the end.
constexpr std::array<Step, 6> entryWalk(const WalkTiming& t, StepId over) {
    // A modem that already confirms goes straight to SaveEntry; a quiet one takes the detour
    // through QuietPause. Numbers 10 and 11 leave 12 to 14 for the loop and 15 for the last pause,
    // so a number finds one step only.
    const std::array start{
        Step{.id = StepId::WalkStart,
             .number = 10,
             .action = Action::WalkStart,
             .next = StepId::SaveEntry,
             .confirm = StepId::QuietPause,
             .flags = kQuietFirst | kReport},
        Step{.id = StepId::QuietPause,
             .number = 11,
             .action = Action::Pause,
             .limit = t.quietPause,
             .next = StepId::SaveEntry},
    };
    // The observer hears of the entries' end here, which in a save is before the listing is read
    // again.
    const std::array end{
        Step{.id = StepId::FinalPause,
             .number = 15,
             .action = Action::Pause,
             .limit = kFinalPause,
             .next = over,
             .flags = kReport},
    };
    // The loop's own end carries no flags, because FinalPause does the reporting.
    return joined(joined(start, entryLoop({12, t.pass, t.passFlags, t.entryPause,
                                           StepId::FinalPause, 0, t.okWait, t.okWaitFlags})),
                  end);
}

// An OK wait of 300 can poll at counts 0, 100 and 200, and gives up at 300. Without kSkipStays, an
// entry with nothing to send still passes through the 10-tick pause.
constexpr WalkTiming kSaveTiming{50, 10, 10, 300, 0, 0};
// The slave side pauses longer after a command than the master side.
constexpr WalkTiming kSlaveTiming{50, 20, 50, 430, kPollNonZero, kSkipStays | kRefuseControlText};
// An OK wait of 430 with kPollNonZero can poll at 100, 200, 300 and 400. With kSkipStays, an
// unchanged entry costs one pass of 20 ticks and not the pause of 30 as well.
constexpr WalkTiming kMasterTiming{10, 20, 30, 430, kPollNonZero, kSkipStays | kRefuseControlText};

// A save ends by reading the listing again, so the page shows what the modem now holds.
constexpr auto kSaveSteps =
    joined(entryWalk(kSaveTiming, StepId::ListingAsk), std::array{kListingAsk, kRereadWait});
// Both sides end in Idle with no re-read; reading the listing back is a walk of its own, kCheck.
constexpr auto kSlaveSteps = entryWalk(kSlaveTiming, StepId::Idle);
constexpr auto kMasterSteps = entryWalk(kMasterTiming, StepId::Idle);

// The check after pairing ---------------------------------------------------------------------

const std::array kCheckSteps{
    Step{.id = StepId::CheckAsk,
         .number = 40,
         .action = Action::Send,
         .command = at::kListSettings,
         .next = StepId::CheckWait,
         .flags = kResetTicks | kResetLines | kReport},
    Step{.id = StepId::CheckWait,
         .number = 41,
         .action = Action::Wait,
         .rule = Rule::Listing,
         .limit = kListingWait,
         .next = StepId::Idle,
         .timedOut = StepId::Idle,
         .take = Take::CheckedListing,
         .flags = kReport},
};

// A linked master passes what it is sent to the slave: its listing request shows up there.
const std::array kWatchSteps{
    Step{.id = StepId::WatchLink,
         .number = 42,
         .action = Action::Watch,
         .command = at::kListSettings,
         .next = StepId::Idle,
         .flags = kReport},
};

// Search, cancel, connect ---------------------------------------------------------------------

constexpr int32_t kWalkPass = 10;
// Half a second of silence after each entry, five times the pause of a save.
constexpr int32_t kWalkPause = 50;
constexpr int32_t kWalkOkWait = 430;
constexpr int32_t kInquiryPause = 10;
// 61 seconds counted from the last byte received, so a modem that keeps reporting devices keeps
// the search going.
constexpr int32_t kInquiryWait = 6100;

// The limit is 11 because walkPass() acts only on a count above its own limit of 10. Without
// kQuietFirst there is no QuietPause, so number 11 stays unused in a search.
constexpr std::array kSearchStart{
    // The first pass follows at the next tick.
    Step{.id = StepId::WalkStart,
         .number = 10,
         .action = Action::WalkStart,
         .limit = kWalkPass + 1,
         .next = StepId::SaveEntry},
};
// The pause itself sends the inquiry when it ends. Rule::Inquiry is not one that
// StepState::applyRule() handles, so the lines of InquiryWait must be dealt with by its caller.
constexpr std::array kInquirySteps{
    Step{.id = StepId::InquiryPause,
         .number = 15,
         .action = Action::Pause,
         .command = at::kInquiry,
         .limit = kInquiryPause,
         .next = StepId::InquiryWait,
         .flags = kReport},
    // Silent for a minute: the search is given up.
    Step{.id = StepId::InquiryWait,
         .number = 16,
         .action = Action::Wait,
         .rule = Rule::Inquiry,
         .limit = kInquiryWait,
         .next = StepId::Idle,
         .timedOut = StepId::Idle,
         .flags = kResetTicks | kReport},
};
// Six steps numbered 10 and 12 to 16; the loop ends in InquiryPause, so the inquiry goes out only
// after the last entry.
constexpr auto kSearchSteps = joined(
    joined(kSearchStart,
           entryLoop({12, kWalkPass, 0, kWalkPause, StepId::InquiryPause, 0, kWalkOkWait, 0})),
    kInquirySteps);

// "AT" ends a search in progress; no reply is awaited.
const std::array kCancelSteps{
    Step{.id = StepId::CancelSearch,
         .number = 1,
         .action = Action::Send,
         .command = at::kAttention,
         .next = StepId::Idle,
         .flags = kResetTicks | kEndsMode | kReport},
};

// There is no closing step here, so the pause step, number 33, resets the ticks, ends the sequence
// mode and reports when the last entry is done.
constexpr auto kConnectSteps = entryLoop({32, kWalkPass, 0, kWalkPause, StepId::Idle,
                                          kResetTicks | kEndsMode | kReport, kWalkOkWait, 0});

constexpr int32_t kCodesOnPause = 10;

// Neither step has a receive rule, so the reply to the command decides nothing; the pause alone
// ends the walk.
const std::array kCodesOnSteps{
    Step{.id = StepId::CodesOn,
         .number = 50,
         .action = Action::Send,
         .command = at::kResultCodesOn,
         .next = StepId::CodesOnPause,
         .flags = kResetTicks},
    Step{.id = StepId::CodesOnPause,
         .number = 51,
         .action = Action::Pause,
         .limit = kCodesOnPause,
         .next = StepId::Idle,
         .flags = kReport},
};

} // namespace

namespace walks {
// The step spans point into the arrays above, which have static storage and so stay valid as long
// as the walks do.
const Walk kReadBack{WalkId::ReadBack, "read-back", kReadBackSteps, {}, modes::kReadBack};
// No mode is given, so it stays -1 and the page keeps the conversation it is in.
const Walk kReread{WalkId::Reread, "re-read", kRereadSteps};
const Walk kSave{WalkId::Save, "save", kSaveSteps, entries::kSave};
// Same steps and entries as kSave; only the id and the name tell the two apart.
const Walk kFactoryReset{WalkId::FactoryReset, "factory reset", kSaveSteps, entries::kSave};
const Walk kProgramSlave{WalkId::ProgramSlave, "slave programming", kSlaveSteps,
                         entries::kProgramSlave};
const Walk kProgramMaster{WalkId::ProgramMaster, "master programming", kMasterSteps,
                          entries::kProgramMaster};
const Walk kCheck{WalkId::Check, "check", kCheckSteps};
const Walk kWatchLink{WalkId::WatchLink, "link watch", kWatchSteps};
const Walk kSearch{WalkId::Search, "search", kSearchSteps, entries::kSearch, modes::kDeviceSearch};
// The mode set here lasts only until the one step ends, as that step carries kEndsMode.
const Walk kCancelSearch{
    WalkId::CancelSearch, "cancel search", kCancelSteps, {}, modes::kSearchEnd};
const Walk kConnect{WalkId::Connect, "connect", kConnectSteps, entries::kConnect,
                    modes::kSearchEnd};
// With no steps, findStep() returns nullptr for this walk whatever it is asked for.
const Walk kTerminal{WalkId::Terminal, "terminal", {}, {}, modes::kTerminal};
const Walk kResultCodesOn{WalkId::ResultCodesOn, "result codes on", kCodesOnSteps};
} // namespace walks

// Numbers are unique within a table but not across tables: 15 is FinalPause in a save and
// InquiryPause in a search. A number means nothing without its walk.
const Step* findStep(const Walk& walk, uint8_t number) {
    for (const Step& step : walk.steps) {
        if (step.number == number) {
            return &step;
        }
    }
    return nullptr;
}

// No table holds a step with the id Idle, so looking up the end of a walk gives nullptr.
const Step* findStep(const Walk& walk, StepId id) {
    for (const Step& step : walk.steps) {
        if (step.id == id) {
            return &step;
        }
    }
    return nullptr;
}

std::string_view stepName(StepId id) {
    // There is no default label, so a compiler that checks enum switches can point out a StepId
    // added without a name.
    switch (id) {
    case StepId::Idle: return "Idle";
    case StepId::Attention: return "Attention";
    case StepId::AttentionWait: return "AttentionWait";
    case StepId::ListingAsk: return "ListingAsk";
    case StepId::ListingWait: return "ListingWait";
    case StepId::AddressPause: return "AddressPause";
    case StepId::AddressAsk: return "AddressAsk";
    case StepId::AddressWait: return "AddressWait";
    case StepId::Closing: return "Closing";
    case StepId::WalkStart: return "WalkStart";
    case StepId::QuietPause: return "QuietPause";
    case StepId::SaveEntry: return "SaveEntry";
    case StepId::EntryPause: return "EntryPause";
    case StepId::OkWait: return "OkWait";
    case StepId::FinalPause: return "FinalPause";
    case StepId::InquiryPause: return "InquiryPause";
    case StepId::InquiryWait: return "InquiryWait";
    case StepId::CancelSearch: return "CancelSearch";
    case StepId::CheckAsk: return "CheckAsk";
    case StepId::CheckWait: return "CheckWait";
    case StepId::WatchLink: return "WatchLink";
    case StepId::CodesOn: return "CodesOn";
    case StepId::CodesOnPause: return "CodesOnPause";
    }
    // Reached only by a value that is not one of the enumerators.
    return "?";
}
