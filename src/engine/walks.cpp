// The walks, as the modem has always been spoken to. Limits count ticks (10 ms) of silence.

#include "engine/walk.h"

#include "protocol/at_commands.h"

#include <array>

namespace {

using namespace stepflag;

// Read-back and re-read -------------------------------------------------------------------------

constexpr int32_t kAttentionWait = 100;
constexpr int32_t kListingWait = 300;
constexpr int32_t kAddressPause = 20;
constexpr int32_t kAddressWait = 100;
constexpr uint8_t kListingTries = 2;

constexpr Step kListingAsk{.id = StepId::ListingAsk,
                           .number = 3,
                           .action = Action::Send,
                           .command = at::kListSettings,
                           .next = StepId::ListingWait,
                           .flags = kResetTicks | kResetLines};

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

const std::array kRereadSteps{kListingAsk, kRereadWait};

// Walks of changed settings ---------------------------------------------------------------------

struct WalkTiming {
    int32_t quietPause;
    int32_t pass;
    int32_t entryPause;
    int32_t okWait;
    uint16_t okWaitFlags;
    uint16_t passFlags;
};

constexpr int32_t kFinalPause = 10;

constexpr std::array<Step, 6> entryWalk(const WalkTiming& t, StepId over, uint16_t overFlags) {
    return {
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
        Step{.id = StepId::SaveEntry,
             .number = 12,
             .action = Action::EntryPass,
             .limit = t.pass,
             .next = StepId::EntryPause,
             .flags = t.passFlags},
        Step{.id = StepId::EntryPause,
             .number = 13,
             .action = Action::EntryPause,
             .limit = t.entryPause,
             .next = StepId::FinalPause,
             .confirm = StepId::OkWait,
             .again = StepId::SaveEntry},
        Step{.id = StepId::OkWait,
             .number = 14,
             .action = Action::OkWait,
             .rule = Rule::OkAndClear,
             .limit = t.okWait,
             .next = StepId::SaveEntry,
             .flags = t.okWaitFlags},
        Step{.id = StepId::FinalPause,
             .number = 15,
             .action = Action::Pause,
             .limit = kFinalPause,
             .next = over,
             .flags = static_cast<uint16_t>(overFlags | kReport)},
    };
}

constexpr WalkTiming kSaveTiming{50, 10, 10, 300, 0, 0};
// The slave side pauses longer after a command than the master side.
constexpr WalkTiming kSlaveTiming{50, 20, 50, 430, kPollNonZero, kSkipStays | kRefuseControlText};
constexpr WalkTiming kMasterTiming{10, 20, 30, 430, kPollNonZero, kSkipStays | kRefuseControlText};

template <size_t N, size_t M>
constexpr std::array<Step, N + M> joined(const std::array<Step, N>& a,
                                         const std::array<Step, M>& b) {
    std::array<Step, N + M> all{};
    for (size_t i = 0; i < N; ++i) {
        all[i] = a[i];
    }
    for (size_t i = 0; i < M; ++i) {
        all[N + i] = b[i];
    }
    return all;
}

// A save ends by reading the listing again, so the page shows what the modem now holds.
constexpr auto kSaveSteps =
    joined(entryWalk(kSaveTiming, StepId::ListingAsk, 0), std::array{kListingAsk, kRereadWait});
constexpr auto kSlaveSteps = entryWalk(kSlaveTiming, StepId::Idle, 0);
constexpr auto kMasterSteps = entryWalk(kMasterTiming, StepId::Idle, 0);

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
constexpr int32_t kWalkPause = 50;
constexpr int32_t kWalkOkWait = 430;
constexpr int32_t kInquiryPause = 10;
constexpr int32_t kInquiryWait = 6100;

const std::array kSearchSteps{
    // The first pass follows at the next tick.
    Step{.id = StepId::WalkStart,
         .number = 10,
         .action = Action::WalkStart,
         .limit = kWalkPass + 1,
         .next = StepId::SaveEntry},
    Step{.id = StepId::SaveEntry,
         .number = 12,
         .action = Action::EntryPass,
         .limit = kWalkPass,
         .next = StepId::EntryPause},
    Step{.id = StepId::EntryPause,
         .number = 13,
         .action = Action::EntryPause,
         .limit = kWalkPause,
         .next = StepId::InquiryPause,
         .confirm = StepId::OkWait,
         .again = StepId::SaveEntry},
    Step{.id = StepId::OkWait,
         .number = 14,
         .action = Action::OkWait,
         .rule = Rule::OkAndClear,
         .limit = kWalkOkWait,
         .next = StepId::SaveEntry},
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

// "AT" ends a search in progress; no reply is awaited.
const std::array kCancelSteps{
    Step{.id = StepId::CancelSearch,
         .number = 1,
         .action = Action::Send,
         .command = at::kAttention,
         .next = StepId::Idle,
         .flags = kResetTicks | kEndsMode | kReport},
};

const std::array kConnectSteps{
    Step{.id = StepId::SaveEntry,
         .number = 32,
         .action = Action::EntryPass,
         .limit = kWalkPass,
         .next = StepId::EntryPause},
    Step{.id = StepId::EntryPause,
         .number = 33,
         .action = Action::EntryPause,
         .limit = kWalkPause,
         .next = StepId::Idle,
         .confirm = StepId::OkWait,
         .again = StepId::SaveEntry,
         .flags = kResetTicks | kEndsMode | kReport},
    Step{.id = StepId::OkWait,
         .number = 34,
         .action = Action::OkWait,
         .rule = Rule::OkAndClear,
         .limit = kWalkOkWait,
         .next = StepId::SaveEntry},
};

} // namespace

namespace walks {
const Walk kReadBack{WalkId::ReadBack, "read-back", kReadBackSteps, {}, modes::kReadBack};
const Walk kReread{WalkId::Reread, "re-read", kRereadSteps};
const Walk kSave{WalkId::Save, "save", kSaveSteps, entries::kSave};
const Walk kFactoryReset{WalkId::FactoryReset, "factory reset", kSaveSteps, entries::kSave};
const Walk kProgramSlave{WalkId::ProgramSlave, "slave programming", kSlaveSteps,
                         entries::kProgramSlave};
const Walk kProgramMaster{WalkId::ProgramMaster, "master programming", kMasterSteps,
                          entries::kProgramMaster};
const Walk kCheck{WalkId::Check, "check", kCheckSteps};
const Walk kWatchLink{WalkId::WatchLink, "link watch", kWatchSteps};
const Walk kSearch{WalkId::Search, "search", kSearchSteps, entries::kSearch, modes::kDeviceSearch};
const Walk kCancelSearch{
    WalkId::CancelSearch, "cancel search", kCancelSteps, {}, modes::kSearchEnd};
const Walk kConnect{WalkId::Connect, "connect", kConnectSteps, entries::kConnect,
                    modes::kSearchEnd};
const Walk kTerminal{WalkId::Terminal, "terminal", {}, {}, modes::kTerminal};
} // namespace walks

const Step* findStep(const Walk& walk, uint8_t number) {
    for (const Step& step : walk.steps) {
        if (step.number == number) {
            return &step;
        }
    }
    return nullptr;
}

const Step* findStep(const Walk& walk, StepId id) {
    for (const Step& step : walk.steps) {
        if (step.id == id) {
            return &step;
        }
    }
    return nullptr;
}
