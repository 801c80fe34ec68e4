#include "engine/modem_session.h"

#include "engine/codes.h"
#include "protocol/at_commands.h"
#include "protocol/baud.h"

#include <algorithm>
#include <utility>

namespace {

std::string_view lastLine(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    const auto start = text.rfind('\n');
    return start == std::string_view::npos ? text : text.substr(start + 1);
}

// What a try waits for beyond the wire time: the modem's answer and an adapter's latency.
constexpr int kProbeAllowanceMs = 40;
constexpr int kProbeBytes = 5 + 16; // "ATB?" and its answer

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
    : line_(line), options_(options), link_(static_cast<BytePipe&>(line), options.link) {
    link_.setObserver(this);
}

// A walk starts once whatever was sent before is answered: nothing of an earlier reply may
// reach it.
void ModemSession::run(const Walk& walk) {
    pending_ = &walk;
    phase_ = Phase::Flush;
    startWhenSettled();
}

void ModemSession::startWhenSettled() {
    if (phase_ != Phase::Flush || !link_.settled()) {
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
    startWhenSettled();
}

void ModemSession::fail(WalkId walk, StepId step, std::string why) {
    failure_ = SessionFailure{walk, step, std::move(why)};
    pending_ = nullptr;
    phase_ = Phase::Idle;
    link_.stop();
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
    pendingReopen_ = Reopen::None;
    reopens_ = 0;
    link_.wanted() = wanted;
    run(walk);
}

void ModemSession::search() {
    failure_.reset();
    rows_.clear();
    ModemSettings& wanted = link_.wanted();
    wanted = link_.read();
    wanted.atR = byteOf(Role::Master);
    wanted.atO = byteOf(AutoConnect::Off);
    run(walks::kSearch);
}

void ModemSession::connect(const std::wstring& bondAddress) {
    failure_.reset();
    bond_ = bondAddress;
    if (isQuiet(link_.read())) {
        run(walks::kResultCodesOn);
        return;
    }
    ModemSettings& wanted = link_.wanted();
    wanted = link_.read();
    wanted.bondAddress = wanted.bondAddressPlain = bond_;
    run(walks::kConnect);
}

void ModemSession::check() {
    failure_.reset();
    run(walks::kCheck);
}

void ModemSession::sendRaw(std::string_view bytes) {
    phase_ = Phase::Idle;
    link_.sendTerminalLine(bytes);
}

void ModemSession::terminalLineArrived(std::string_view line) {
    if (loose_) {
        loose_(line);
    }
}

// Time and bytes --------------------------------------------------------------------------------

void ModemSession::tick() {
    switch (phase_) {
    case Phase::Idle:
    case Phase::Walk: link_.tick(); return;
    case Phase::Flush:
        link_.tick();
        startWhenSettled();
        advance();
        return;
    case Phase::Settle:
        if (++settleTicks_ > kLineSettleTicks) {
            follow();
        }
        return;
    case Phase::Probe:
        if (attentionDue_) {
            // Asked once the address's own last lines are in.
            attentionDue_ = false;
            heard_.clear();
            silence_ = 0;
            link_.steps().sendCommand(at::kAttention);
        } else if (++silence_ > tryLimit_) {
            probeNext();
        }
        return;
    }
}

void ModemSession::received(const uint8_t* bytes, uint32_t count) {
    if (phase_ == Phase::Probe) {
        silence_ = 0;
        for (uint32_t i = 0; i < count && phase_ == Phase::Probe; ++i) {
            heard_.push_back(static_cast<char>(bytes[i]));
            if (bytes[i] == '\n') {
                probeHeard(lastLine(heard_));
            }
        }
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

void ModemSession::lineLost() {
    lost_ = true;
    if (phase_ == Phase::Walk) {
        link_.lineLost(); // reports where the walk stopped
    } else if (phase_ != Phase::Idle) {
        fail(WalkId::ReadBack, StepId::Idle, "the line went away");
    }
}

// Walk ends -----------------------------------------------------------------------------------

void ModemSession::inquiryLineArrived(InquiryLine kind, std::string_view line) {
    if (kind == InquiryLine::Device) {
        rows_.emplace_back(line);
    }
}

void ModemSession::stepEnded(const StepEvent& event) {
    if (phase_ != Phase::Walk) {
        return;
    }
    if (event.outcome == Outcome::LineLost) {
        fail(event.walk, event.step, "the line went away");
        return;
    }
    switch (event.walk) {
    case WalkId::Save:
    case WalkId::FactoryReset:
    case WalkId::ProgramSlave:
    case WalkId::ProgramMaster:
    case WalkId::Reread: saveEnded(event); return;
    default: walkEnded(event); return;
    }
}

void ModemSession::walkEnded(const StepEvent& e) {
    const bool done = e.outcome == Outcome::Done;
    switch (e.step) {
    case StepId::ListingWait:
        if (!done && e.outcome != Outcome::TimedOut) {
            fail(e.walk, e.step, "no settings listing came");
        }
        return;
    case StepId::AddressWait: ended(e, done, "no address came"); return;
    case StepId::Closing: fail(e.walk, e.step, "no settings listing came"); return;
    case StepId::CodesOnPause:
        link_.read().atQ = byteOf(ResultCodes::Sent);
        connect(bond_);
        return;
    case StepId::InquiryWait:
        ended(e, done, "the search did not end with \"Inquiry End.\"");
        return;
    case StepId::EntryPause: ended(e, true, ""); return; // the connect walk's end
    case StepId::CheckWait: ended(e, done, "no settings listing came"); return;
    default: return;
    }
}

void ModemSession::ended(const StepEvent& e, bool ok, const char* why) {
    if (ok) {
        finishJob();
    } else {
        fail(e.walk, e.step, why);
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
        line_.drainOutput();
        settleTicks_ = 0;
        phase_ = Phase::Settle;
        return;
    }
    switch (e.step) {
    case StepId::ListingWait:
        if (e.outcome != Outcome::Done) {
            fail(e.walk, e.step,
                 pendingReopen_ != Reopen::None ? "no settings listing at the new line settings"
                                                : "no settings listing after saving");
        } else if (e.walk == WalkId::Reread) {
            pendingReopen_ = Reopen::None;
            link_.wanted() = target_; // the save goes on from what the modem now holds
            run(*saveWalk_);
        } else {
            finishJob();
        }
        return;
    case StepId::FinalPause:
        if (link_.walk() != nullptr && link_.walk()->id != WalkId::Save &&
            link_.walk()->id != WalkId::FactoryReset) {
            finishJob(); // pair programming ends without a re-read
        }
        return;
    default: return;
    }
}

// The port takes the line setting the modem took, then the modem is read at it.
void ModemSession::follow() {
    const LineSettings next = lineFollowing(line_.settings(), pendingReopen_, target_);
    if (auto why = line_.reconfigure(next); !why.empty()) {
        fail(saveWalk_->id, StepId::EntryPause, why);
        return;
    }
    line_.purgeInput();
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
    probeTry();
}

void ModemSession::probeTry() {
    while (try_ < plan_.tries.size()) {
        if (line_.reconfigure(plan_.tries[try_]).empty()) {
            tryLimit_ = std::max(plan_.limit, probeTryTicks(plan_.tries[try_].baudRate));
            line_.drainOutput();
            line_.purgeInput();
            heard_.clear();
            silence_ = 0;
            askedAddress_ = true;
            link_.steps().sendCommand(at::kOwnAddress);
            return;
        }
        ++try_; // a speed the port cannot take is skipped
    }
    fail(WalkId::ReadBack, StepId::Idle, "no modem answered");
}

void ModemSession::probeHeard(std::string_view line) {
    if (attentionDue_) {
        return; // the rest of the address's answer
    }
    if (askedAddress_) {
        if (addressReply(line) != ProbeReply::Address) {
            return;
        }
        link_.read().address = link_.wanted().address =
            std::wstring(line.begin(), line.begin() + 14);
        found_ = ProbeFound{plan_.tries[try_], ProbeReply::Address};
        if (!plan_.attentionFirst) {
            phase_ = Phase::Idle;
            return;
        }
        // Whether it echoes and sends result codes, asked at the settings found.
        askedAddress_ = false;
        attentionDue_ = true;
        return;
    }
    const ProbeReply reply = attentionReply(line);
    if (reply != ProbeReply::Silent) {
        found_->reply = reply;
        phase_ = Phase::Idle;
    }
}

void ModemSession::probeNext() {
    if (found_) {
        phase_ = Phase::Idle; // silent to "AT": echo and result codes off
        return;
    }
    ++try_;
    probeTry();
}
