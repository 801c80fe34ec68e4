/*
 * Runs a walk's step table over a modem line and keeps the wanted and read settings the walk
 * compares. tick() and advance() perform the current step, which moves on through go(); step
 * number 0 means idle. Arriving lines pass through lineArrived(), which lets watchReply() note an
 * awaited reply before the step's rule handles the text. In reply-driven pacing sent() and
 * performEntryPass() set what is awaited, and the pause and wait steps read the result. Listings
 * and addresses reach the records through take(), so a read-back comes before a walk that sends
 * differences.
 */
#include "engine/modem_link.h"

#include "engine/codes.h"
#include "engine/probe_rule.h"
#include "engine/reply_parsers.h"
#include "protocol/at_commands.h"
#include "protocol/messages.h"

#include <algorithm>
#include <cwctype>
#include <utility>

namespace {

// "Inquiry End." alone has 12 characters, so the end marker passes this minimum even without its
// line end.
constexpr uint32_t kShortestInquiryLine = 11;
constexpr std::string_view kInquiryResults = "Inquiry Results:";
constexpr std::string_view kInquiryEnd = "Inquiry End.";

bool has(uint16_t flags, uint16_t flag) {
    return (flags & flag) != 0;
}

// Commands whose reply carries data: their wait steps end by their own rules, no fence needed.
bool asksForData(std::string_view command) {
    return command == at::kListSettings || command == at::kOwnAddress || command == at::kInquiry;
}

// The four-iterator std::equal also compares lengths, so an address that is only the beginning of
// the other does not match; "00a1" and "00A1" do.
bool sameAddress(const std::wstring& a, const std::wstring& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return std::towupper(static_cast<wint_t>(x)) == std::towupper(static_cast<wint_t>(y));
    });
}

} // namespace

ModemLink::ModemLink(ModemPort& port, LinkConfig config) : steps_(port), config_(config) {}

ModemLink::ModemLink(BytePipe& pipe, LinkConfig config) : steps_(pipe), config_(config) {}

StepId ModemLink::stepId() const {
    const Step* current = step();
    return current != nullptr ? current->id : StepId::Idle;
}

const Step* ModemLink::step() const {
    if (walk_ == nullptr || idle()) {
        return nullptr;
    }
    return findStep(*walk_, steps_.step);
}

// Keeps a pointer to the walk, so the walk must outlive its run. The wanted and read records stay
// as they are, since a walk with entries sends by comparing them.
void ModemLink::start(const Walk& walk) {
    walk_ = &walk;
    awaiting_ = Awaiting::Nothing;
    replied_ = false;
    // Before a read-back nothing is known of result codes: a fence then ends at the address.
    codesOn_ = !walk.entries.empty() && !isQuiet(read_);
    steps_.resetWalk();
    reopen_ = Reopen::None;
    retries_ = 0; // each read-back has its own retry, as each Port Open always had
    steps_.step = walk.steps.empty() ? 0 : walk.steps.front().number;
    // A negative mode leaves the sequence mode as the previous walk left it.
    if (walk.mode >= 0) {
        steps_.sequenceMode = static_cast<uint8_t>(walk.mode);
    }
    if (!walk.steps.empty() && walk.steps.front().action == Action::Watch) {
        steps_.clearBuffer(); // only what arrives from now on counts
    }
}

// Only the step is cleared. A reply still awaited stays awaited, so in reply-driven pacing
// settled() can remain false until lineArrived() sees that reply.
void ModemLink::stop() {
    steps_.step = 0;
}

void ModemLink::setTrace(Trace trace) {
    // An empty function must not be wrapped: the wrapper would count as a set trace and throw when
    // it called the empty one.
    if (!trace) {
        steps_.trace = nullptr;
        return;
    }
    steps_.trace = [trace = std::move(trace)](StepState::Direction direction,
                                              std::string_view line) {
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
            line.remove_suffix(1);
        }
        trace(direction, line);
    };
}

void ModemLink::sendTerminalLine(std::string_view bytes) {
    // Starting the terminal walk first drops the walk that was running and any reply it awaited.
    start(walks::kTerminal);
    steps_.sendCommand(bytes);
}

// Tables link steps by id while the state holds a number, hence the lookup. An id the walk does
// not list ends the walk, just as Idle does.
void ModemLink::go(StepId id) {
    const Step* next = id == StepId::Idle ? nullptr : findStep(*walk_, id);
    steps_.step = next != nullptr ? next->number : 0;
}

// A step done: on to its next, ending the sequence mode and reporting where it says so.
void ModemLink::finish(const Step& s) {
    // Moving on comes before the report, so an observer that starts another walk from stepEnded()
    // does not have its step overwritten here.
    go(s.next);
    if (has(s.flags, stepflag::kEndsMode)) {
        steps_.sequenceMode = modes::kNone;
    }
    if (has(s.flags, stepflag::kReport)) {
        report(s, Outcome::Done);
    }
}

// The ended step is passed in because callers have already moved on, so step() would name the
// wrong one.
void ModemLink::report(const Step& step, Outcome outcome) {
    if (observer_ != nullptr) {
        observer_->stepEnded({walk_->id, step.id, outcome});
    }
}

// Time --------------------------------------------------------------------------------------

void ModemLink::tick() {
    // A modem that answers the fence's address without its "OK" after all: a silence longer
    // than an adapter holds bytes back is enough; a shorter one could let a late "OK" pass for
    // the next command's confirmation.
    if (awaiting_ == Awaiting::Fence && fenceAddressSeen_ && !replied_ &&
        steps_.tickCount > kFenceOkTicks) {
        replyCame();
    }
    // One step per tick: the step this one leads to is first performed by the next tick or by
    // advance().
    if (const Step* current = step()) {
        perform(*current);
    }
    steps_.endTick();
}

bool ModemLink::advance() {
    const Step* current = step();
    if (!replyDriven() || current == nullptr) {
        return false;
    }
    // An OK wait polls on ticks only: between ticks it can only end by its reply.
    if (current->action == Action::OkWait && !(awaiting_ == Awaiting::Ok && replied_)) {
        return false;
    }
    perform(*current);
    // Compares table entries, so a step that leads back to itself counts as no move, while going
    // idle counts as one because step() is then nullptr.
    return step() != current;
}

bool ModemLink::paused(int32_t limit) {
    if (replyIn()) {
        // The ticks spent in a pause cut short must not count towards the next step's limit.
        steps_.tickCount = 0;
        return true;
    }
    return steps_.pauseStep(limit);
}

// Clearing replied_ keeps the answer to an earlier command from passing for this one. It also
// forgets the entry being answered, so answering_ has to be set after this call.
void ModemLink::await(Awaiting what) {
    awaiting_ = what;
    replied_ = false;
    fenceAddressSeen_ = false;
    answering_ = nullptr;
}

void ModemLink::replyCame() {
    replied_ = true;
    // The entry is taken out before the observer hears of it, so each sent entry is reported as
    // answered at most once.
    if (const Entry* entry = std::exchange(answering_, nullptr); entry && observer_) {
        observer_->entryAnswered(*entry);
    }
}

void ModemLink::fenceAfterData(const Step& s) {
    // The address is the whole answer unless an "OK" follows it; a listing and a search's
    // output may have lines after the one their rule ends at.
    const bool tail = s.rule == Rule::Listing || s.rule == Rule::Inquiry ||
                      (s.rule == Rule::FirstReply && codesOn_);
    if (replyDriven() && tail) {
        fence();
    }
}

// Reply-driven: what the command just sent will be answered with. A command without a reply of
// its own is followed by the fence; one that ends the walk needs nothing. A result-code command
// says whether the fence's answer will end with "OK".
void ModemLink::sent(bool walkGoesOn) {
    if (!replyDriven()) {
        return;
    }
    // Reads back the line just sent, so this must run before another command goes out, the fence
    // included.
    const std::string_view command(steps_.lastCommand.data());
    // codesOn_ must be current before the fence goes out, because watchReply() uses it to decide
    // whether the address alone ends the fence.
    if (command == at::kResultCodesOn) {
        codesOn_ = true;
    } else if (command == at::kResultCodesOff) {
        codesOn_ = false;
    }
    // With nothing awaited, settled() is true at once and a following wait step relies on its own
    // rule.
    if (asksForData(command) || !walkGoesOn) {
        await(Awaiting::Nothing);
        return;
    }
    fence();
}

// The address reply shows that the modem has got past the command sent before the fence, even when
// that command has no visible answer.
void ModemLink::fence() {
    steps_.sendCommand(at::kOwnAddress);
    await(Awaiting::Fence);
    if (observer_ != nullptr) {
        observer_->fenceSent();
    }
}

// With result codes on, a command and its fence may bring "OK", the address, "OK". The first "OK"
// belongs to the command and is passed over, the address sets fenceAddressSeen_, and the second
// "OK" completes the reply. With codes off the address completes it.
void ModemLink::watchReply() {
    if (!replyDriven() || awaiting_ == Awaiting::Nothing || replied_) {
        return;
    }
    const std::string_view line = lastLine(steps_.bufferText());
    const bool ok = line.substr(0, 2) == "OK";
    if (awaiting_ == Awaiting::Ok || fenceAddressSeen_) {
        if (ok) {
            replyCame();
        }
    } else if (addressReply(line) == ProbeReply::Address) {
        fenceAddressSeen_ = true;
        if (!codesOn_) {
            replyCame();
        }
    }
}

void ModemLink::perform(const Step& s) {
    StepState& st = steps_;
    switch (s.action) {
    case Action::Send:
        if (has(s.flags, stepflag::kResetTicks)) {
            st.tickCount = 0;
        }
        if (has(s.flags, stepflag::kAddressMode) && config_.addressMode) {
            st.sequenceMode = *config_.addressMode;
        }
        if (has(s.flags, stepflag::kResetLines)) {
            st.lineCount = 0;
        }
        st.sendCommand(s.command);
        finish(s);
        sent(s.next != StepId::Idle);
        break;
    case Action::Wait: performWait(s); break;
    case Action::Pause:
        if (paused(s.limit)) {
            go(s.next);
            if (has(s.flags, stepflag::kReport)) {
                report(s, Outcome::Done);
            }
            // Sent after moving on, so the answer falls under the next step's rule.
            if (!s.command.empty()) {
                st.sendCommand(s.command);
                sent(true);
            }
        }
        break;
    case Action::OkWait: {
        if (replyDriven()) {
            // The reply may have come before this step was first performed. stepDone is cleared so
            // that a mark left by that line cannot end a later wait.
            if (awaiting_ == Awaiting::Ok && replied_) {
                st.stepDone = false;
                go(s.next);
                break;
            }
            // An entry pass may already have begun this wait; beginning it again would forget an
            // "OK" that has arrived.
            if (awaiting_ != Awaiting::Ok) {
                await(Awaiting::Ok);
            }
        }
        const PollMode mode =
            has(s.flags, stepflag::kPollNonZero) ? PollMode::NonZeroOnly : PollMode::IncludingZero;
        // Any result but Pending moves on to the same next step, so the table cannot branch on how
        // the wait ended.
        if (st.okWaitStep(s.limit, mode) != StepState::OkWait::Pending) {
            go(s.next);
        }
        break;
    }
    case Action::WalkStart:
        // Here the step's limit is a starting value for the tick count, not a ceiling.
        st.tickCount = s.limit;
        st.resetWalk();
        reopen_ = Reopen::None;
        if (has(s.flags, stepflag::kQuietFirst) && isQuiet(read_)) {
            st.sendCommand(at::kResultCodesOn); // a quiet modem could not confirm anything
            go(s.confirm);
            // sent() recognises the command that turns result codes on, so its fence already
            // expects an "OK" after the address.
            sent(true);
        } else {
            go(s.next);
        }
        if (has(s.flags, stepflag::kReport)) {
            report(s, Outcome::Done);
        }
        break;
    case Action::EntryPass: performEntryPass(s); break;
    case Action::EntryPause: performEntryPause(s); break;
    case Action::Watch:
        // No limit applies: the step holds until the buffer begins with its text or the walk is
        // ended from outside.
        if (st.bufferBeginsWith(s.command)) {
            go(s.next);
            report(s, Outcome::Done);
        }
        break;
    case Action::Close:
        go(s.next);
        report(s, Outcome::Done);
        break;
    }
}

// Ends in one of three ways: the step's rule is met, the fence is answered for a step that goes on
// either way, or the limit passes. Only the last leads to a retry or to the timedOut step.
void ModemLink::performWait(const Step& s) {
    StepState& st = steps_;
    // The order matters: take() updates codesOn_, which fenceAfterData() tests, and the records
    // are filled before the observer is told.
    const auto done = [&] {
        take(s.take);
        go(s.next);
        fenceAfterData(s);
        if (has(s.flags, stepflag::kReport)) {
            report(s, Outcome::Done);
        }
    };
    // Reply-driven: nothing goes on before the fence is answered; a step that goes on either way
    // goes on then.
    if (replyDriven() && awaiting_ != Awaiting::Nothing && st.tickCount <= s.limit) {
        // Once the tick count is past the limit this block is skipped, so a fence that is never
        // answered runs into the timeout below instead of holding the walk.
        if (!replied_) {
            return;
        }
        // Where the two targets differ, an answered fence is not enough; waitStep() must still
        // find the step done.
        if (s.next == s.timedOut) {
            st.stepDone = false;
            done();
            return;
        }
    }
    switch (st.waitStep(s.limit)) {
    case StepState::Wait::Pending: return;
    case StepState::Wait::Done: done(); return;
    case StepState::Wait::TimedOut: break;
    }
    if (has(s.flags, stepflag::kResetTicks)) {
        st.tickCount = 0;
    }
    // With tries = 3 the first two timeouts go to the again step unreported, and the third gives
    // up. With tries = 0 the counter is not touched and the first timeout counts as TimedOut.
    if (s.tries > 0 && ++retries_ < s.tries) {
        go(s.again);
        return;
    }
    const bool gaveUp = s.tries > 0;
    if (gaveUp) {
        retries_ = 0;
    }
    go(s.timedOut);
    if (has(s.flags, stepflag::kReport)) {
        report(s, gaveUp ? Outcome::GaveUp : Outcome::TimedOut);
    }
}

void ModemLink::performEntryPass(const Step& s) {
    StepState& st = steps_;
    // The count is narrowed to eight bits, so an entry list may hold at most 255 entries.
    const auto entries = static_cast<uint8_t>(walk_->entries.size());
    const bool refuse = has(s.flags, stepflag::kRefuseControlText);
    // Once the previous reply is in, -1 lies below any tick count from zero up, so no further
    // silence is required.
    const int32_t limit = replyIn() ? -1 : s.limit;
    const auto pass =
        st.walkPass(limit, entries, [&](uint8_t index) { return prepareEntry(index, refuse); });
    // lastEntry_ was set by prepareEntry() during the pass, so it names the entry whose command
    // has just gone out.
    if (pass == StepState::Pass::Sent && replyDriven() && lastEntry_ != nullptr) {
        if (lastEntry_->confirmed) {
            await(Awaiting::Ok);
        } else {
            // A line setting is answered at the new settings, if at all: whoever follows it
            // waits for the line instead.
            sent(lastEntry_->reopen == Reopen::None);
        }
        // Must follow await() and sent(), which clear answering_. An entry that leaves nothing
        // awaited gets no entryAnswered() call.
        if (awaiting_ != Awaiting::Nothing) {
            answering_ = lastEntry_;
        }
    }
    // With kSkipStays an entry with nothing to send costs one pass; only after the last one
    // does the walk move on without a command.
    const bool movesOn = pass == StepState::Pass::Sent ||
                         (pass == StepState::Pass::Skipped &&
                          (!has(s.flags, stepflag::kSkipStays) || st.saveIndex >= entries));
    // With three entries and kSkipStays, a skipped entry keeps the step until saveIndex reaches 3,
    // while a sent entry moves on at once.
    if (movesOn) {
        go(s.next);
    }
}

// Called from within the walk pass, before the command goes out. An entry with nothing to send
// returns early, so it neither asks for an "OK" or a reopen nor reaches the observer.
// entryCommand() may write the entry's own value into wanted_.
std::optional<std::wstring> ModemLink::prepareEntry(uint8_t index, bool refuseControlText) {
    const Entry& entry = walk_->entries[index];
    lastEntry_ = &entry;
    auto command = entryCommand(entry, wanted_, read_, refuseControlText);
    if (!command) {
        return std::nullopt;
    }
    if (entry.confirmed) {
        steps_.waitForOk = true;
    }
    if (entry.reopen != Reopen::None) {
        reopen_ = entry.reopen;
    }
    if (observer_ != nullptr) {
        if (entry.announce != nullptr) {
            observer_->entryAnnounced(entry.announce);
        }
        observer_->entrySent(entry);
    }
    return command;
}

void ModemLink::performEntryPause(const Step& s) {
    StepState& st = steps_;
    if (!paused(s.limit)) {
        return;
    }
    // Checked before the entries are counted: a changed line setting ends the walk even when
    // entries remain, since they could not be sent over the old settings. The link is idle by the
    // time the observer hears of it.
    if (reopen_ != Reopen::None) {
        steps_.step = 0;
        steps_.sequenceMode = modes::kNone;
        report(s, Outcome::Reopen);
        return;
    }
    switch (st.afterWalk(static_cast<uint8_t>(walk_->entries.size()))) {
    case StepState::After::Over:
        if (has(s.flags, stepflag::kResetTicks)) {
            st.tickCount = 0;
        }
        finish(s);
        break;
    case StepState::After::OkWait: go(s.confirm); break;
    case StepState::After::Again: go(s.again); break;
    }
}

void ModemLink::take(Take what) {
    switch (what) {
    case Take::Nothing: break;
    case Take::Listing:
        steps_.parseSettingsListing(read_, config_.variant);
        codesOn_ = !isQuiet(read_);
        // Making both records equal means that a later walk finds only the differences set after
        // this read-back.
        copySettings(wanted_, read_);
        break;
    case Take::Address:
        steps_.parseAddressReply(read_);
        // Only the address is copied, so other wanted values that differ from the read ones
        // survive an address request.
        wanted_.address = read_.address;
        if (config_.modeAfterAddress) {
            steps_.sequenceMode = *config_.modeAfterAddress;
        }
        break;
    case Take::CheckedListing: {
        // Parsed into a separate record and compared with wanted_, which is left as it is, unlike
        // in a plain listing: the targets are needed to tell what the modem did not take.
        ModemSettings listed = read_;
        steps_.parseSettingsListing(listed, config_.variant);
        notTaken_ = settingsNotTaken(wanted_, listed);
        codesOn_ = !isQuiet(listed);
        copySettings(read_, listed);
        break;
    }
    }
}

// Bytes -------------------------------------------------------------------------------------

void ModemLink::dataArrived() {
    steps_.drain([this] { lineArrived(); });
}

void ModemLink::received(const uint8_t* bytes, uint32_t count) {
    steps_.receive(bytes, count, [this] { lineArrived(); });
}

void ModemLink::lineLost() {
    // Fetched before the step is cleared, since step() returns nullptr once idle. A link that was
    // already idle reports nothing.
    const Step* current = step();
    steps_.step = 0;
    if (current != nullptr) {
        report(*current, Outcome::LineLost);
    }
}

void ModemLink::lineArrived() {
    StepState& st = steps_;
    // Comes before the rules, which may consume the buffered line, and before the idle check, so a
    // reply arriving after the walk has ended still settles the link.
    watchReply();
    if (idle()) {
        if (st.sequenceMode == modes::kTerminal && observer_ != nullptr) {
            observer_->terminalLineArrived(st.bufferText());
        }
        st.ruleDiscard();
        return;
    }
    const Step* current = step();
    const Rule rule = current != nullptr ? current->rule : Rule::None;
    if (rule == Rule::Inquiry) {
        inquiryRule();
    } else {
        st.applyRule(rule, echoes(read_));
    }
}

void ModemLink::inquiryRule() {
    StepState& st = steps_;
    const std::string_view line = st.bufferText();
    if (line.size() >= kShortestInquiryLine) {
        // Any line long enough that is neither header nor end counts as a device, whatever it
        // holds.
        InquiryLine kind = InquiryLine::Device;
        if (st.bufferBeginsWith(kInquiryResults)) {
            kind = InquiryLine::Header;
        } else if (st.bufferBeginsWith(kInquiryEnd)) {
            kind = InquiryLine::End;
            // Lets the wait step performing this search finish at its next turn.
            st.stepDone = true;
        }
        if (observer_ != nullptr) {
            observer_->inquiryLineArrived(kind, line);
        }
    }
    // Cleared last because the line handed to the observer is a view into this buffer; an observer
    // that keeps the text must copy it.
    st.clearBuffer();
}

std::vector<const char*> settingsNotTaken(const ModemSettings& wanted,
                                          const ModemSettings& listed) {
    // Holds pointers to the fixed message texts, not copies. An empty list means that all four
    // targets match.
    std::vector<const char*> missing;
    if (!sameAddress(wanted.bondAddress, listed.bondAddress)) {
        missing.push_back(msg::kSettingBondAddress);
    }
    if (wanted.atR != listed.atR) {
        missing.push_back(msg::kSettingRole);
    }
    if (wanted.name != listed.name) {
        missing.push_back(msg::kSettingName);
    }
    if (wanted.pinCode != listed.pinCode) {
        missing.push_back(msg::kSettingPinCode);
    }
    return missing;
}
