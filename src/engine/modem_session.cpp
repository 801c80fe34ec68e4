/*
 * Turns the session's jobs into walks run on a modem link, and turns the ends of their steps into
 * observer calls, failures and save progress. A job enters through run(), waits in the Flush phase
 * until the link has settled, then runs in the Walk phase while tick(), received() and advance()
 * drive the link. The link reports back through stepEnded(), which first lets the job's own rule
 * act and then tells the observer. A save may leave this path when a line setting changes: it
 * settles, reconfigures the port, re-reads the modem and starts its walk again. phase_ is the
 * state they share, and it decides which events and ticks count.
 */
#include "engine/modem_session.h"

#include "engine/codes.h"
#include "engine/reply_parsers.h"
#include "protocol/at_commands.h"
#include "protocol/baud.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <utility>

// Changes at most the one field that `reason` names and leaves the others as they are in `now`.
// The field is assigned from `wanted`, not adjusted, so applying the function twice gives the same
// result as once.
LineSettings lineFollowing(const LineSettings& now, Reopen reason, const ModemSettings& wanted) {
    LineSettings next = now;
    switch (reason) {
    case Reopen::None: break;
    // The remainder keeps the index inside the table: an index equal to the table's size picks
    // entry 0.
    case Reopen::Baud: next.baudRate = kBaudList[wanted.baudIndex % kBaudList.size()].rate; break;
    case Reopen::StopBits: next.stopBits = holds(wanted.atK, StopBits::Two) ? 2 : 0; break;
    case Reopen::Parity: next.parity = wanted.atM; break;
    }
    return next;
}

ModemSession::ModemSession(SessionLine& line, SessionOptions options)
    : line_(&line), options_(options), link_(static_cast<BytePipe&>(line), options.link) {
    link_.setObserver(this);
}

ModemSession::ModemSession(ModemPort& port, SessionOptions options)
    : options_(options), link_(port, options.link) {
    // line_ stays null here, and saveEnded() and follow() dereference it once following is on, so
    // the caller's option is overridden.
    options_.followLineSettings = false;
    link_.setObserver(this);
}

// A walk starts once whatever was sent before is answered: nothing of an earlier reply may
// reach it.
void ModemSession::run(const Walk& walk) {
    probeTail_ = false;
    closing_.reset();
    // Only the address is kept, so the walk must outlive the wait until it is started.
    pending_ = &walk;
    phase_ = Phase::Flush;
    flushTicks_ = 0;
    startWhenSettled();
}

void ModemSession::startWhenSettled() {
    // A fence that is never answered (a modem that linked meanwhile passes it on) is waited for
    // no longer than a reply is anywhere else.
    if (phase_ != Phase::Flush || (!link_.settled() && flushTicks_ <= kFlushLimit)) {
        return;
    }
    // Cleared before the start, so one request starts one walk. With nothing pending, the flush
    // was the end of a job and the session goes idle.
    const Walk* next = std::exchange(pending_, nullptr);
    if (next == nullptr) {
        phase_ = Phase::Idle;
        return;
    }
    // Set before the start because stepEnded() drops events that come outside the Walk phase.
    phase_ = Phase::Walk;
    link_.start(*next);
}

// Goes through the same flush as a start but with nothing pending, so busy() stays true until the
// last replies are in or the limit has passed.
void ModemSession::finishJob() {
    pending_ = nullptr;
    phase_ = Phase::Flush;
    flushTicks_ = 0;
    startWhenSettled();
}

// The session is already idle when the observer is called, so the observer may start another job
// from there. It gets a reference into failure_, which the next job resets, so it must take what
// it needs first.
void ModemSession::fail(WalkId walk, StepId step, std::string why, FailureKind kind) {
    failure_ = SessionFailure{walk, step, std::move(why), kind};
    pending_ = nullptr;
    phase_ = Phase::Idle;
    link_.stop();
    if (observer_ != nullptr) {
        observer_->failed(*failure_);
    }
}

// The observer is not called and failure_ is left as it was, so a stopped job does not look like a
// failed one.
void ModemSession::stop() {
    pending_ = nullptr;
    link_.stop();
    phase_ = Phase::Idle;
}

// Jobs ----------------------------------------------------------------------------------------

void ModemSession::readBack() {
    failure_.reset();
    run(walks::kReadBack);
}

void ModemSession::save(const ModemSettings& wanted, const Walk& walk) {
    failure_.reset();
    // Kept beyond run() because the walk is run again after each followed line setting; it must
    // outlive the whole save.
    saveWalk_ = &walk;
    target_ = wanted;
    // Cleared here and not in run(), so that progress and the reopen count carry over the repeated
    // passes of one save.
    progress_ = {};
    pendingReopen_ = Reopen::None;
    reopens_ = 0;
    link_.wanted() = wanted;
    run(walk);
}

void ModemSession::search() {
    failure_.reset();
    link_.wanted().atR = byteOf(Role::Master);
    link_.wanted().atO = byteOf(AutoConnect::Off);
    run(walks::kSearch);
}

void ModemSession::connect(const std::wstring& bondAddressPlain) {
    failure_.reset();
    link_.wanted().bondAddressPlain = bondAddressPlain;
    run(walks::kConnect);
}

void ModemSession::resultCodesOn() {
    failure_.reset();
    run(walks::kResultCodesOn);
}

void ModemSession::check() {
    failure_.reset();
    run(walks::kCheck);
}

void ModemSession::walk(const Walk& walk) {
    failure_.reset();
    run(walk);
}

void ModemSession::watchLink() {
    failure_.reset();
    run(walks::kWatchLink);
}

// Sends the first request at once; linkWaitTick() sends the later ones. With the default plan and
// no bytes at all, the first silence counts at tick 30, the next request goes at tick 50, and the
// second silence at tick 80 means linked.
void ModemSession::awaitLink(LinkWaitPlan plan) {
    failure_.reset();
    link_.stop();
    linkPlan_ = plan;
    linkTicks_ = 0;
    silentPolls_ = 0;
    linkUp_ = false;
    probeTail_ = false;
    phase_ = Phase::LinkWait;
    pollTicks_ = 0;
    polled_.clear();
    link_.sendCommand(at::kListSettings);
}

void ModemSession::sendRaw(std::string_view bytes) {
    probeTail_ = false;
    phase_ = Phase::Idle;
    link_.sendTerminalLine(bytes);
}

void ModemSession::terminalLineArrived(std::string_view line) {
    if (observer_ != nullptr) {
        observer_->terminalLine(line);
    }
}

// Time and bytes --------------------------------------------------------------------------------

void ModemSession::tick() {
    switch (phase_) {
    case Phase::Idle:
    case Phase::Walk: link_.tick(); return;
    case Phase::Flush:
        link_.tick();
        ++flushTicks_;
        startWhenSettled();
        // Lets a walk that has just been started go on within the same tick.
        advance();
        return;
    case Phase::Settle:
        // The count starts at 0 and must exceed 5, so the port follows on the sixth tick. The link
        // is not ticked meanwhile.
        if (++settleTicks_ > kLineSettleTicks) {
            follow();
        }
        return;
    case Phase::LinkWait: linkWaitTick(); return;
    case Phase::Probe: probeTick(); return;
    }
}

void ModemSession::received(const uint8_t* bytes, uint32_t count) {
    probeReceived(bytes, count);
    if (phase_ == Phase::LinkWait) {
        // Collected across calls because a listing can arrive in pieces; the whole buffer is
        // parsed again each time.
        polled_.append(reinterpret_cast<const char*>(bytes), count);
        linkPollHeard();
    }
    link_.received(bytes, count);
}

void ModemSession::advance() {
    // The condition does the work: steps are taken until the link has none ready or a step's end
    // has moved the session out of the Walk phase.
    while (phase_ == Phase::Walk && link_.advance()) {
    }
    if (phase_ == Phase::Flush && link_.settled()) {
        startWhenSettled();
        advance();
    }
}

// These bytes go to the link alone, past the probe and link-wait buffers that received() fills.
void ModemSession::dataArrived() {
    link_.dataArrived();
}

std::optional<StopPoint> ModemSession::stopPoint() const {
    const Walk* walk = link_.walk();
    const Step* step = link_.step();
    if (walk == nullptr || step == nullptr) {
        return std::nullopt;
    }
    return StopPoint{walk->name, stepName(step->id), step->number};
}

void ModemSession::lineLost() {
    if (phase_ == Phase::Walk || !link_.idle()) {
        link_.lineLost(); // reports where the walk stopped
    } else if (phase_ != Phase::Idle) {
        // Probing, settling, flushing and waiting for a link have no step to name, so the same
        // walk and step are given for each of them; the kind carries the meaning.
        fail(WalkId::ReadBack, StepId::Idle, "the line went away", FailureKind::LineLost);
    }
}

// A walk that goes on to close the port fails once it gets there, at the tick it always has.
void ModemSession::failAtClose(SessionFailure failure) {
    const Step* next = link_.step();
    if (next != nullptr && next->action == Action::Close) {
        // Held until walkEnded() sees the Closing step, so that a missing address is not reported
        // there as a missing listing.
        closing_ = std::move(failure);
        return;
    }
    fail(failure.walk, failure.step, std::move(failure.why), failure.kind);
}

// Walk ends -----------------------------------------------------------------------------------

void ModemSession::inquiryLineArrived(InquiryLine kind, std::string_view line) {
    if (observer_ != nullptr) {
        observer_->searchRow(kind, line);
    }
}

void ModemSession::entryAnnounced(const char* row) {
    if (observer_ != nullptr) {
        observer_->announced(row);
    }
}

void ModemSession::entrySent(const Entry& entry) {
    // A save that starts over after a line change sends entries again; a field already listed is
    // neither added nor announced twice.
    if (entry.field != Field::Nothing && std::find(progress_.sent.begin(), progress_.sent.end(),
                                                   entry.field) == progress_.sent.end()) {
        progress_.sent.push_back(entry.field);
        if (observer_ != nullptr) {
            observer_->settingSent(entry.field);
        }
    }
}

void ModemSession::entryAnswered(const Entry& entry) {
    if (std::find(progress_.answered.begin(), progress_.answered.end(), entry.field) ==
        progress_.answered.end()) {
        progress_.answered.push_back(entry.field);
    }
}

LineSettings ModemSession::modemLine() const {
    if (line_ == nullptr) {
        return {};
    }
    // Between follow() and the end of the re-read the line has changed but the reopen is still
    // pending; the result is right all the same, as lineFollowing() only assigns.
    return pendingReopen_ == Reopen::None
               ? line_->settings()
               : lineFollowing(line_->settings(), pendingReopen_, target_);
}

void ModemSession::stepEnded(const StepEvent& event) {
    if (phase_ != Phase::Walk) {
        return;
    }
    // Returns before tell(), so of a lost line the observer hears failed() and nothing about the
    // step.
    if (event.outcome == Outcome::LineLost) {
        fail(event.walk, event.step, "the line went away", FailureKind::LineLost);
        return;
    }
    switch (event.walk) {
    case WalkId::Save:
    case WalkId::FactoryReset:
    case WalkId::ProgramSlave:
    case WalkId::ProgramMaster:
    case WalkId::Reread: saveEnded(event); break;
    default: walkEnded(event); break;
    }
    // Checked again because the rule above may have failed the job, begun settling or started
    // another walk; none of these may be finished here.
    if (phase_ == Phase::Walk && link_.idle()) {
        finishJob(); // a walk without a job rule of its own ends with its last step
    }
    // Told after the job's own rule, so that an observer may start the next job at once.
    tell(event);
}

// What the step's end means, for the observer.
void ModemSession::tell(const StepEvent& e) {
    if (observer_ == nullptr) {
        return;
    }
    const bool done = e.outcome == Outcome::Done;
    switch (e.step) {
    case StepId::ListingWait:
        if (done) {
            observer_->settingsRead(e.walk);
        }
        return;
    case StepId::AddressWait:
        if (done) {
            observer_->addressRead();
        }
        return;
    case StepId::WalkStart: observer_->writing(); return;
    case StepId::FinalPause: observer_->written(e.walk); return;
    case StepId::EntryPause:
        // Told even when the session follows the setting itself. busy() tells the cases apart:
        // true while it settles, false when the save ended there.
        if (e.outcome == Outcome::Reopen) {
            observer_->reopenNeeded(link_.reopenReason());
        } else if (e.walk == WalkId::Connect && done) {
            observer_->connected();
        }
        return;
    case StepId::InquiryPause: observer_->inquiryStarted(); return;
    case StepId::CancelSearch: observer_->searchCancelled(); return;
    case StepId::CheckAsk: observer_->checkAsked(); return;
    // A check without a listing reaches the observer twice: failed() from walkEnded() first, then
    // checked(false).
    case StepId::CheckWait: observer_->checked(done); return;
    case StepId::WatchLink: observer_->linkSeen(); return;
    default: return;
    }
}

void ModemSession::walkEnded(const StepEvent& e) {
    const bool done = e.outcome == Outcome::Done;
    switch (e.step) {
    case StepId::ListingWait:
        // A timeout is let through without a failure, and the link carries on with the walk. If
        // that leads to the Closing step, the failure is reported there.
        if (!done && e.outcome != Outcome::TimedOut) {
            failAtClose({e.walk, e.step, "no settings listing came", FailureKind::NoListing});
        }
        return;
    case StepId::AddressWait:
        if (!done) {
            failAtClose({e.walk, e.step, "no address came", FailureKind::NoAddress});
        }
        return;
    case StepId::Closing: {
        SessionFailure f = closing_.value_or(
            SessionFailure{e.walk, e.step, "no settings listing came", FailureKind::NoListing});
        closing_.reset();
        fail(f.walk, f.step, std::move(f.why), f.kind);
        return;
    }
    case StepId::CodesOnPause:
        link_.read().atQ = link_.wanted().atQ = byteOf(ResultCodes::Sent);
        return;
    case StepId::InquiryWait:
        if (!done) {
            fail(e.walk, e.step, "the search did not end with \"Inquiry End.\"",
                 FailureKind::SearchUnended);
        }
        return;
    case StepId::CheckWait:
        if (!done) {
            fail(e.walk, e.step, "no settings listing came", FailureKind::NoCheckListing);
        }
        return;
    default: return;
    }
}

void ModemSession::saveEnded(const StepEvent& e) {
    if (e.outcome == Outcome::Reopen) {
        pendingReopen_ = link_.reopenReason();
        // Three changes are followed; a fourth ends the save with no failure set, and
        // pendingReopen() names the setting left over.
        if (!options_.followLineSettings || reopens_ >= kMostReopens) {
            phase_ = Phase::Idle;
            return;
        }
        ++reopens_;
        // The command must leave at the old settings, so the output is drained before the settle
        // time starts to count.
        line_->drainOutput();
        settleTicks_ = 0;
        phase_ = Phase::Settle;
        return;
    }
    switch (e.step) {
    case StepId::ListingWait:
        if (e.outcome == Outcome::Done) {
            progress_.answered = progress_.sent; // a listing came after all of them
        }
        if (e.outcome != Outcome::Done) {
            // pendingReopen_ is still set only while reading at a followed setting, which picks
            // the wording. It stays set after this failure, so modemLine() goes on giving the new
            // setting.
            fail(e.walk, e.step,
                 pendingReopen_ != Reopen::None ? "no settings listing at the new line settings"
                                                : "no settings listing after saving",
                 FailureKind::NoReread);
        } else if (e.walk == WalkId::Reread) {
            // Cleared only now, when a listing has shown that the modem answers at the new
            // setting.
            pendingReopen_ = Reopen::None;
            link_.wanted() = target_; // the save goes on from what the modem now holds
            run(*saveWalk_);
        }
        return;
    default: return;
    }
}

// The port takes the line setting the modem took, then the modem is read at it.
void ModemSession::follow() {
    const LineSettings next = lineFollowing(line_->settings(), pendingReopen_, target_);
    // An empty string means the port took the settings; anything else is the reason it did not.
    if (auto why = line_->reconfigure(next); !why.empty()) {
        fail(saveWalk_->id, StepId::EntryPause, why, FailureKind::LineRefused);
        return;
    }
    // Bytes that came in around the change must not be read as part of the listing asked for next.
    line_->purgeInput();
    run(walks::kReread);
}
