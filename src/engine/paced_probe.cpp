#include "engine/paced_probe.h"

#include "engine/probe_rule.h"
#include "protocol/baud.h"

namespace {

// The modem's time to answer before the first read, and the retries' pauses.
constexpr int kSettleMs = 50;
constexpr int kRetryMs = 10;
constexpr int kRetries = 5;
// An answer to "AT" needs no more than this to be told.
constexpr uint32_t kReplyRead = 10;

} // namespace

PacedProbe::PacedProbe(uint32_t requestedRate, uint8_t stopBits, uint8_t parity)
    : requested_(requestedRate), stopBits_(stopBits), parity_(parity) {}

PacedProbe::Step PacedProbe::next() const {
    Step step;
    switch (stage_) {
    case Stage::Open:
        step.what = Do::Open;
        step.line.baudRate = rate_ < 0 ? requested_ : kProbeRates[static_cast<size_t>(rate_)];
        step.line.dataBits = 8;
        step.line.parity = parity_;
        step.line.stopBits = stopBits_;
        break;
    case Stage::Send:
        step.what = Do::Send;
        step.bytes = asksAddress() ? kProbeAddress : kProbeAttention;
        break;
    case Stage::Read:
        step.what = Do::Read;
        step.waitMs = reads_ == 0 ? kSettleMs : kRetryMs;
        step.most =
            (asksAddress() ? kAddressRead : kReplyRead) - static_cast<uint32_t>(reply_.size());
        break;
    case Stage::Close: step.what = Do::Close; break;
    case Stage::Done: step.what = Do::Done; break;
    }
    return step;
}

void PacedProbe::opened(const PortError& error) {
    if (!error.ok()) {
        result_.emplace(ModemProbe::kCannotOpen, error);
        stage_ = Stage::Done;
        return;
    }
    stage_ = Stage::Send;
}

void PacedProbe::sent(bool whole) {
    reads_ = 0;
    stage_ = whole ? Stage::Read : Stage::Close;
}

// "AT" until anything came; the address request until an address came, as it is longer than
// one read may find.
bool PacedProbe::enough() const {
    if (!asksAddress()) {
        return !reply_.empty();
    }
    return addressReply(reply_) == ProbeReply::Address || reply_.size() >= kAddressRead;
}

void PacedProbe::read(std::string_view bytes) {
    reply_.append(bytes);
    ++reads_;
    if (enough() || reads_ > kRetries) {
        stage_ = Stage::Close;
    }
}

// An answer means the modem listens at this speed.
void PacedProbe::closed() {
    const ProbeReply heard = asksAddress() ? addressReply(reply_) : attentionReply(reply_);
    reply_.clear();
    if (heard != ProbeReply::Silent) {
        result_.emplace(rate_ < 0 ? ModemProbe::kFoundAtRequested : probeResultForRateIndex(rate_));
        stage_ = Stage::Done;
        return;
    }
    advance();
}

void PacedProbe::advance() {
    stage_ = Stage::Open;
    if (++rate_ < static_cast<int>(kProbeRates.size())) {
        return;
    }
    rate_ = -1;
    if (++pass_ > 1) {
        result_.emplace(ModemProbe::kNotFound);
        stage_ = Stage::Done;
    }
}
