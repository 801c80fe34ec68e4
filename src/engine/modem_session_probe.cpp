// The session's search for a modem on its line (the probe) and its wait for a link after a
// connect: both listen to the raw bytes rather than through a walk.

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

void ModemSession::probeTick() {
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
}

void ModemSession::probeReceived(const uint8_t* bytes, uint32_t count) {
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
