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

namespace {

// Longer than any line a probe waits for.
constexpr size_t kLongestProbeLine = 64;

// What a try waits for beyond the wire time: the modem's answer and an adapter's latency.
constexpr int kProbeAllowanceMs = 40;
constexpr int kProbeBytes = 5 + 16; // "ATB?" and its answer
// Silence after a command line's CR that tells it from an echo, whose LF follows at once.
constexpr int32_t kCrossQuietTicks = 2;
// A late answer: beyond this it is taken for no answer at all; a request asked again is given
// a margin over the first answer's delay; at most this many requests are asked again.
constexpr int32_t kLateMostTicks = 300;
constexpr int32_t kConfirmMarginTicks = 5;
constexpr int kMostConfirms = 3;

} // namespace

int32_t probeTryTicks(uint32_t rate) {
    const int wireMs = static_cast<int>(kProbeBytes * 10 * 1000 / std::max<uint32_t>(rate, 1));
    return (wireMs + kProbeAllowanceMs + 9) / 10;
}

LineSettings lineFollowing(const LineSettings& now, Reopen reason, const ModemSettings& wanted) {
    LineSettings next = now;
    switch (reason) {
    case Reopen::None: break;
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
    options_.followLineSettings = false;
    link_.setObserver(this);
}

// A walk starts once whatever was sent before is answered: nothing of an earlier reply may
// reach it.
void ModemSession::run(const Walk& walk) {
    probeTail_ = false;
    closing_.reset();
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
    const Walk* next = std::exchange(pending_, nullptr);
    if (next == nullptr) {
        phase_ = Phase::Idle;
        return;
    }
    phase_ = Phase::Walk;
    link_.start(*next);
}

void ModemSession::finishJob() {
    pending_ = nullptr;
    phase_ = Phase::Flush;
    flushTicks_ = 0;
    startWhenSettled();
}

void ModemSession::fail(WalkId walk, StepId step, std::string why, FailureKind kind) {
    failure_ = SessionFailure{walk, step, std::move(why), kind};
    pending_ = nullptr;
    phase_ = Phase::Idle;
    link_.stop();
    if (observer_ != nullptr) {
        observer_->failed(*failure_);
    }
}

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
    saveWalk_ = &walk;
    target_ = wanted;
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
        advance();
        return;
    case Phase::Settle:
        if (++settleTicks_ > kLineSettleTicks) {
            follow();
        }
        return;
    case Phase::LinkWait: linkWaitTick(); return;
    case Phase::Probe:
        ++probeTicks_;
        if (crossCandidate_ && silence_ >= kCrossQuietTicks) {
            linkHeard(); // a CR that no LF of an echo followed
            return;
        }
        if (attentionDue_) {
            // Asked once the address's own last lines are in: an "OK" after the address would
            // otherwise pass for the answer to "AT".
            if (++silence_ > tryLimit_) {
                attentionDue_ = false;
                heard_.clear();
                silence_ = 0;
                probeSend(at::kAttention);
            }
        } else if (++silence_ > tryLimit_) {
            if (confirmPending_) {
                askAgain();
            } else if (confirming_) {
                confirmUnanswered();
            } else {
                probeNext();
            }
        }
        return;
    }
}

void ModemSession::received(const uint8_t* bytes, uint32_t count) {
    if ((phase_ == Phase::Probe || (phase_ == Phase::Idle && probeTail_)) && !exchanges_.empty()) {
        std::string& heard = exchanges_.back().heard;
        heard.append(reinterpret_cast<const char*>(bytes),
                     std::min<size_t>(count, ProbeExchange::kHeardMost - heard.size()));
    }
    if (phase_ == Phase::Probe) {
        silence_ = 0;
        for (uint32_t i = 0; i < count && phase_ == Phase::Probe; ++i) {
            if (heard_.size() >= kLongestProbeLine) {
                heard_.clear(); // noise at a wrong speed: no answer is that long
            }
            watchCrossing(bytes[i]);
            if (phase_ != Phase::Probe) {
                break;
            }
            heard_.push_back(static_cast<char>(bytes[i]));
            if (bytes[i] == '\n') {
                probeHeard(withoutLineEnd(heard_));
                heard_.clear();
            }
        }
    }
    if (phase_ == Phase::LinkWait) {
        polled_.append(reinterpret_cast<const char*>(bytes), count);
        linkPollHeard();
    }
    link_.received(bytes, count);
}

void ModemSession::advance() {
    while (phase_ == Phase::Walk && link_.advance()) {
    }
    if (phase_ == Phase::Flush && link_.settled()) {
        startWhenSettled();
        advance();
    }
}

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
        fail(WalkId::ReadBack, StepId::Idle, "the line went away", FailureKind::LineLost);
    }
}

// A walk that goes on to close the port fails once it gets there, at the tick it always has.
void ModemSession::failAtClose(SessionFailure failure) {
    const Step* next = link_.step();
    if (next != nullptr && next->action == Action::Close) {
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
    if (entry.field != Field::Nothing && std::find(progress_.sent.begin(), progress_.sent.end(),
                                                   entry.field) == progress_.sent.end()) {
        progress_.sent.push_back(entry.field);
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
    return pendingReopen_ == Reopen::None
               ? line_->settings()
               : lineFollowing(line_->settings(), pendingReopen_, target_);
}

void ModemSession::stepEnded(const StepEvent& event) {
    if (phase_ != Phase::Walk) {
        return;
    }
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
        if (e.outcome == Outcome::Reopen) {
            observer_->reopenNeeded(link_.reopenReason());
        } else if (e.walk == WalkId::Connect && done) {
            observer_->connected();
        }
        return;
    case StepId::InquiryPause: observer_->inquiryStarted(); return;
    case StepId::CancelSearch: observer_->searchCancelled(); return;
    case StepId::CheckAsk: observer_->checkAsked(); return;
    case StepId::CheckWait: observer_->checked(done); return;
    case StepId::WatchLink: observer_->linkSeen(); return;
    default: return;
    }
}

void ModemSession::walkEnded(const StepEvent& e) {
    const bool done = e.outcome == Outcome::Done;
    switch (e.step) {
    case StepId::ListingWait:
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
        if (!options_.followLineSettings || reopens_ >= kMostReopens) {
            phase_ = Phase::Idle;
            return;
        }
        ++reopens_;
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
            fail(e.walk, e.step,
                 pendingReopen_ != Reopen::None ? "no settings listing at the new line settings"
                                                : "no settings listing after saving",
                 FailureKind::NoReread);
        } else if (e.walk == WalkId::Reread) {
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
    if (auto why = line_->reconfigure(next); !why.empty()) {
        fail(saveWalk_->id, StepId::EntryPause, why, FailureKind::LineRefused);
        return;
    }
    line_->purgeInput();
    run(walks::kReread);
}

// Probe ---------------------------------------------------------------------------------------

void ModemSession::probe(ProbePlan plan) {
    failure_.reset();
    found_.reset();
    link_.stop();
    plan_ = std::move(plan);
    try_ = 0;
    phase_ = Phase::Probe;
    askedAddress_ = true;
    attentionDue_ = false;
    skipped_.clear();
    exchanges_.clear();
    probeTail_ = true;
    probeTicks_ = 0;
    sentAt_.assign(plan_.tries.size(), -1);
    confirming_.reset();
    confirmPending_ = false;
    confirms_ = 0;
    crossCandidate_ = false;
    probeTry();
}

void ModemSession::probeTry() {
    while (line_ != nullptr && try_ < plan_.tries.size()) {
        const LineSettings& line = plan_.tries[try_];
        auto why = line_->reconfigure(line);
        if (why.empty()) {
            probeAsk(std::max(plan_.limit, probeTryTicks(line.baudRate)));
            sentAt_[try_] = probeTicks_;
            return;
        }
        // A speed the port cannot take is skipped; the others are still tried.
        skipped_.push_back(ProbeSkip{line, std::move(why)});
        if (observer_ != nullptr) {
            observer_->probeSkipped(skipped_.back());
        }
        ++try_;
    }
    fail(WalkId::ReadBack, StepId::Idle, "no modem answered", FailureKind::NoAnswer);
}

void ModemSession::probeAsk(int32_t limit) {
    tryLimit_ = limit;
    line_->drainOutput();
    line_->purgeInput();
    heard_.clear();
    silence_ = 0;
    askedAddress_ = true;
    crossCandidate_ = false;
    probeSend(at::kOwnAddress);
}

void ModemSession::probeSend(std::string_view request) {
    // Bounded: a probe of every framing, confirmations included, stays within a few hundred.
    constexpr size_t kMostExchanges = 512;
    if (exchanges_.size() < kMostExchanges) {
        exchanges_.push_back(ProbeExchange{line_->settings(), std::string(request), {}});
    }
    link_.sendCommand(request);
}

void ModemSession::probeHeard(std::string_view line) {
    if (attentionDue_) {
        return; // the rest of the address's answer
    }
    if (askedAddress_) {
        if (confirmPending_ || addressReply(line) != ProbeReply::Address) {
            return;
        }
        link_.read().address = link_.wanted().address =
            std::wstring(line.begin(), line.begin() + 14);
        probeAnswered();
        return;
    }
    const ProbeReply reply = attentionReply(line);
    if (reply != ProbeReply::Silent) {
        found_->reply = reply;
        phase_ = Phase::Idle;
    }
}

void ModemSession::probeAnswered() {
    if (confirming_) {
        // The try whose request was as long before the first answer as this one's was before
        // the second is the one that was answered.
        const int32_t delay = probeTicks_ - confirmSentAt_;
        size_t best = *confirming_;
        int32_t bestGap = INT32_MAX;
        for (size_t j = 0; j <= heardTry_; ++j) {
            const int32_t gap = std::abs(answerTick_ - sentAt_[j] - delay);
            if (sentAt_[j] >= 0 && gap < bestGap) {
                best = j;
                bestGap = gap;
            }
        }
        if (best != *confirming_ && confirms_ < kMostConfirms) {
            confirm(best, false);
            return;
        }
        try_ = *std::exchange(confirming_, std::nullopt);
    } else if (plan_.confirmLate) {
        const bool earlierInReach = std::any_of(
            sentAt_.begin(), sentAt_.begin() + static_cast<ptrdiff_t>(try_),
            [this](int32_t at) { return at >= 0 && probeTicks_ - at <= kLateMostTicks; });
        if (earlierInReach) {
            heardTry_ = try_;
            answerTick_ = probeTicks_;
            confirms_ = 0;
            confirm(try_, true);
            return;
        }
    }
    found_ = ProbeFound{plan_.tries[try_], ProbeReply::Address};
    // "AT" is waited for as a try is, not as long as a late answer was.
    tryLimit_ = std::max(plan_.limit, probeTryTicks(found_->line.baudRate));
    if (!plan_.attentionFirst) {
        phase_ = Phase::Idle;
        return;
    }
    // Whether it echoes and sends result codes, asked at the settings found.
    askedAddress_ = false;
    attentionDue_ = true;
}

// Asks again at try `index`, long enough for the slowest answer the first one could have been.
// Drained first: answers to the requests after the one answered may still be coming, and none
// of them may pass for the answer to this one.
void ModemSession::confirm(size_t index, bool drain) {
    confirming_ = index;
    ++confirms_;
    int32_t firstSent = answerTick_;
    for (size_t j = 0; j <= heardTry_; ++j) {
        if (sentAt_[j] >= 0 && answerTick_ - sentAt_[j] <= kLateMostTicks) {
            firstSent = std::min(firstSent, sentAt_[j]);
        }
    }
    const LineSettings& line = plan_.tries[index];
    const LineSettings& now = line_->settings();
    const bool there =
        now.baudRate == line.baudRate && now.parity == line.parity && now.stopBits == line.stopBits;
    if (!there && !line_->reconfigure(line).empty()) {
        confirmUnanswered();
        return;
    }
    confirmWait_ =
        std::max(probeTryTicks(line.baudRate), answerTick_ - firstSent) + kConfirmMarginTicks;
    if (!drain) {
        askAgain();
        return;
    }
    // Late answers come one try's wait apart: a silence twice as long ends them.
    confirmPending_ = true;
    silence_ = 0;
    tryLimit_ = 2 * (tryLimit_ + 1) + kConfirmMarginTicks;
}

void ModemSession::askAgain() {
    confirmPending_ = false;
    probeAsk(confirmWait_);
    confirmSentAt_ = probeTicks_;
}

// Not at this try: an earlier one still in reach is asked next; else the answer was noise and
// the search goes on where it was.
void ModemSession::confirmUnanswered() {
    const size_t at = *std::exchange(confirming_, std::nullopt);
    if (confirms_ < kMostConfirms) {
        for (size_t j = at; j-- > 0;) {
            if (sentAt_[j] >= 0 && answerTick_ - sentAt_[j] <= kLateMostTicks) {
                confirm(j, false);
                return;
            }
        }
    }
    try_ = heardTry_;
    probeNext();
}

// Bytes of a command line ended by a CR without the LF of an echo can only be another modem's
// requests passed on by a link: nothing more is sent over it.
void ModemSession::watchCrossing(uint8_t byte) {
    if (crossCandidate_) {
        crossCandidate_ = false;
        if (byte != '\n') {
            linkHeard();
            return;
        }
    }
    const auto upper = [](char c) {
        return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    };
    if (byte == '\r' && !found_ && heard_.size() >= 2 && upper(heard_[0]) == 'A' &&
        upper(heard_[1]) == 'T') {
        crossCandidate_ = true;
    }
}

void ModemSession::linkHeard() {
    crossCandidate_ = false;
    fail(WalkId::ReadBack, StepId::Idle, "another modem's command lines came through it: linked",
         FailureKind::Linked);
}

void ModemSession::probeNext() {
    if (found_) {
        phase_ = Phase::Idle; // silent to "AT": echo and result codes off
        return;
    }
    ++try_;
    probeTry();
}

// Link wait ------------------------------------------------------------------------------------

void ModemSession::linkWaitTick() {
    ++linkTicks_;
    ++pollTicks_;
    if (pollTicks_ == linkPlan_.quiet && polled_.empty() && ++silentPolls_ >= 2) {
        // Twice no answer at all: what it is sent goes to its peer.
        linkUp_ = true;
        phase_ = Phase::Idle;
        if (observer_ != nullptr) {
            observer_->linkSeen();
        }
        return;
    }
    if (linkTicks_ > linkPlan_.limit) {
        fail(WalkId::Connect, StepId::Idle,
             "no link came up: the modem still answers commands and says \"no link\"",
             FailureKind::NoLink);
        return;
    }
    if (pollTicks_ >= std::max(linkPlan_.poll, linkPlan_.quiet + 1)) {
        pollTicks_ = 0;
        polled_.clear();
        link_.sendCommand(at::kListSettings);
    }
}

void ModemSession::linkPollHeard() {
    silentPolls_ = 0;
    constexpr size_t kMostKept = 4096;
    if (polled_.size() > kMostKept) {
        polled_.erase(0, polled_.size() - kMostKept);
    }
    // A modem back in command mode with its link kept says so in its listing.
    ModemSettings listed;
    listed.atS = 0;
    parseListing(polled_, ListingVariant::Standard, listed);
    if (listed.atS == 1) {
        linkUp_ = true;
        phase_ = Phase::Idle;
        if (observer_ != nullptr) {
            observer_->linkSeen();
        }
    }
}
