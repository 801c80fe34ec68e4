/*
 * Plays one modem on a clock supplied by its caller: each timed action happens when advance is
 * called with a time at or past its due time, and nextDue tells when that will be. Bytes from the
 * computer are either gathered into command lines and answered, or passed to the linked peer in
 * data mode. Replies and peer data both wait in tx_ until takeOutput collects them. The peer
 * pointers of two linked modems are set and cleared together, while each side leaves data mode on
 * its own and can keep the link.
 */
#include "sim/sim_modem.h"

#include "sim/air.h"
#include "sim/replies.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace sim {
namespace {

constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kBackspace = '\b';
constexpr char kDelete = 0x7F;
constexpr char kEscapeChar = '+';
constexpr int kEscapeLength = 3;

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // toupper is undefined for negative values, which a plain char above 0x7F may have,
               // hence the casts.
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

bool hasAttentionPrefix(std::string_view line) {
    return line.size() >= 2 && equalsIgnoringCase(line.substr(0, 2), "AT");
}

// For the trace: line ends and other control bytes made visible.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == kCarriageReturn) {
            out += "\\r";
        } else if (c == kLineFeed) {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x20) {
            // Only bytes below 0x20 are replaced; 0x7F and higher ones pass unchanged.
            out += '.';
        } else {
            out += c;
        }
    }
    return out;
}

// An empty value means nothing is due, so it never replaces a time, and any time replaces it.
void earliest(std::optional<Micros>& current, const std::optional<Micros>& candidate) {
    if (candidate && (!current || *candidate < *current)) {
        current = candidate;
    }
}

} // namespace

// What a command leads to besides its text. finishLine acts on the flags after queueing the reply,
// so that the reply comes first.
struct SimModem::Answer {
    std::string text;
    bool startsSearch = false;
    bool restartsLink = false;
};

SimModem::SimModem(ModemConfig config, Air* air)
    : config_(std::move(config)), state_(config_.state), air_(air), noise_(config_.seed) {
    if (air_ != nullptr) {
        // Joins first, so that the link check can already take this modem into account.
        air_->join(this);
        air_->checkLinks(0);
    }
}

SimModem::~SimModem() {
    if (air_ != nullptr) {
        // Set before dropLink, whose link check would otherwise be able to pair this modem again
        // while it is being destroyed.
        gone_ = true;
        dropLink(lastNow_);
        air_->leave(this);
    }
}

void SimModem::receive(std::string_view bytes, const LineSettings& computer, Micros now) {
    // Due events come first: a link or an escape that completed before these bytes decides whether
    // they are commands or data.
    advance(now);
    if (gone_ || config_.faults.silent || !lineAgrees(computer, line())) {
        return;
    }
    // The mode is chosen once for the whole chunk.
    if (inDataMode()) {
        dataBytes(bytes, now);
        return;
    }
    for (char byte : bytes) {
        commandByte(byte, now);
    }
}

std::string SimModem::takeOutput(Micros now, const std::optional<LineSettings>& computer) {
    advance(now);
    const bool hears = !gone_ && !config_.faults.silent;
    return tx_.take(now, hears ? computer : std::nullopt);
}

void SimModem::advance(Micros now) {
    // The latest time seen never runs backwards; the destructor uses it, having no time of its
    // own.
    lastNow_ = std::max(lastNow_, now);
    if (gone_) {
        return;
    }
    if (config_.faults.vanishAt && now >= *config_.faults.vanishAt) {
        // Uses the planned time, not the time of a late call. Nothing else that is due happens
        // after it.
        vanish(*config_.faults.vanishAt);
        return;
    }
    if (connectAt_ && now >= *connectAt_) {
        connectAt_.reset();
        // The target is looked up again, since roles, bonds or pins may have changed during the
        // delay.
        if (SimModem* slave = linkTarget()) {
            linkUp(*slave);
        }
    }
    if (escapeCheckAt_ && now >= *escapeCheckAt_) {
        // Copied before the reset, so that a late call still times the result from the end of the
        // guard: due at 1000 and called at 1300, the OK is ready at 1000.
        const Micros at = *escapeCheckAt_;
        escapeCheckAt_.reset();
        endEscapeGuard(at);
    }
}

// A gone modem has nothing due. Otherwise this is the earliest of waiting output, a pending link,
// the escape guard and the planned vanishing.
std::optional<Micros> SimModem::nextDue() const {
    if (gone_) {
        return std::nullopt;
    }
    std::optional<Micros> due = tx_.nextDue();
    earliest(due, connectAt_);
    earliest(due, escapeCheckAt_);
    earliest(due, config_.faults.vanishAt);
    return due;
}

// Command mode -------------------------------------------------------------------------------

void SimModem::commandByte(char byte, Micros now) {
    switch (byte) {
    case kCarriageReturn: finishLine(now); break;
    // Ignored, so a line ended by CR LF is handled once, at the CR.
    case kLineFeed:
    case '\0': break;
    case kBackspace:
    case kDelete:
        if (!lineBuffer_.empty()) {
            lineBuffer_.pop_back();
        }
        break;
    default:
        if (lineBuffer_.size() < kMaxLineBytes) {
            lineBuffer_ += byte;
        } else {
            // The line is now lost as a whole: backspaces shorten the buffer but do not clear this
            // mark, which lasts until the next carriage return or link-up.
            lineOverflow_ = true;
        }
        break;
    }
}

void SimModem::finishLine(Micros now) {
    const std::string text = std::move(lineBuffer_);
    // A moved-from string has no specified content, so it is emptied explicitly for the next line.
    lineBuffer_.clear();
    if (std::exchange(lineOverflow_, false)) {
        note("over-long line discarded");
        return;
    }
    // Other text gets neither echo nor error, and leaves a running search alone.
    if (!hasAttentionPrefix(text)) {
        return;
    }
    tx_.dropPending(); // a new command ends a search still in progress
    // Echo and line settings are taken before the command can change them: a command that turns
    // echo off is itself still echoed, and a reply to a speed change keeps the old speed.
    const bool echo = state_.atE != 0;
    const LineSettings lineBefore = line();
    Answer result = answer(std::string_view(text).substr(2));
    std::string reply = echo ? text + std::string(kLineEnd) : std::string();
    reply += result.text;
    if (traceCommands) {
        note("> " + printable(text) + "   < " + printable(reply));
    }
    send(std::move(reply), now + config_.latency, lineBefore);
    if (result.startsSearch) {
        startSearch(now);
    }
    if (result.restartsLink) {
        dropLink(now);
    }
    // Any setting may decide whether a link is possible, so links are checked after every command,
    // even a refused one.
    if (air_ != nullptr) {
        air_->checkLinks(now);
    }
}

// Works on the text after "AT". The fixed queries come first, so the ignored-command fault affects
// only what would otherwise reach applySetting.
SimModem::Answer SimModem::answer(std::string_view body) {
    // Result codes follow the setting as it stands after the command.
    const auto code = [this](std::string_view c) {
        return state_.atQ == 0 ? std::string(c) : std::string();
    };
    if (body.empty()) {
        return {code(kOk)};
    }
    if (equalsIgnoringCase(body, "I1")) {
        return {listingText() + code(kOk)};
    }
    if (equalsIgnoringCase(body, "B?")) {
        return {addressLine(state_) + code(kOk)};
    }
    if (equalsIgnoringCase(body, "F?")) {
        if (state_.atR != 0) {
            return {code(kError)}; // only a master searches
        }
        // No result code yet: startSearch adds the OK to the closing line.
        return {std::string(kInquiryStart), true};
    }
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(body[0])));
    // The letter has been made upper case, so only upper-case entries in the fault list match.
    if (config_.faults.ignoredCommands.find(letter) != std::string::npos) {
        return {code(kOk)}; // answered as if taken
    }
    if (!applySetting(state_, body)) {
        return {code(kError)};
    }
    // An accepted D, O or R drops the link even if the value stayed the same; a refused one
    // returned above and leaves it up.
    return {code(kOk), false, letter == 'D' || letter == 'O' || letter == 'R'};
}

std::string SimModem::listingText() const {
    auto lines = settingsListing(state_, linked());
    // The limit counts the two header lines as well: 3 keeps both and the first setting. Zero or
    // less leaves the listing whole, and the result code follows in either case.
    if (config_.faults.truncateListingAfter > 0 &&
        lines.size() > static_cast<size_t>(config_.faults.truncateListingAfter)) {
        lines.resize(static_cast<size_t>(config_.faults.truncateListingAfter));
    }
    std::string text;
    for (const auto& l : lines) {
        text += l;
    }
    return text;
}

void SimModem::startSearch(Micros now) {
    struct Found {
        std::string name;
        std::string address;
        bool offersLink;
    };
    std::vector<Found> found;
    if (air_ != nullptr) {
        for (const SimModem* other : air_->modems()) {
            // Only discoverable modems without a link are found; strangers are listed after them
            // without such a test.
            if (other != this && !other->gone() && other->state().atH == 1 && !other->linked()) {
                found.push_back(
                    {other->state().name, other->state().address, other->state().atR == 1});
            }
        }
        for (const auto& stranger : air_->strangers()) {
            found.push_back({stranger.name, stranger.address, stranger.offersLink});
        }
    }
    // Results trickle in over the search; the end line closes it.
    const Micros start = now + config_.latency;
    const Micros span = config_.inquiryDuration;
    // One slot more than there are results keeps the last one ahead of the end line: three results
    // over a span of 4000 come at 1000, 2000 and 3000, and the end at 4000.
    const auto slots = static_cast<Micros>(found.size() + 1);
    for (size_t i = 0; i < found.size(); ++i) {
        const Micros at = start + span * static_cast<Micros>(i + 1) / slots;
        send(inquiryLine(static_cast<int>(i + 1), found[i].name, found[i].address,
                         found[i].offersLink),
             at, line(), true);
    }
    std::string end(kInquiryEnd);
    if (state_.atQ == 0) {
        end += kOk;
    }
    // Queued as droppable like the results, so that the next command removes whatever is left of
    // the search, its OK included.
    send(std::move(end), start + span, line(), true);
}

void SimModem::send(std::string text, Micros ready, const LineSettings& framing, bool droppable) {
    // Faults are applied here, so they touch the modem's own replies but not peer data, which
    // fromAir queues directly.
    tx_.queue(applyFaults(std::move(text)), ready, framing, droppable);
}

// The order matters: lines are dropped first, garbage is put in front of what remains, and the cut
// to one byte comes last, so with both faults that byte is garbage.
std::string SimModem::applyFaults(std::string text) {
    const Faults& f = config_.faults;
    if (f.dropEveryNthLine > 0) {
        std::string kept;
        size_t begin = 0;
        while (begin < text.size()) {
            size_t end = text.find(kLineFeed, begin);
            end = end == std::string::npos ? text.size() : end + 1;
            // The count runs on across replies: with every third line dropped, two replies of two
            // lines lose the first line of the second. Text without a final line feed counts as a
            // line.
            if (++linesSent_ % f.dropEveryNthLine != 0) {
                kept.append(text, begin, end - begin);
            }
            begin = end;
        }
        text = std::move(kept);
    }
    if (f.garbageBytes > 0 && !text.empty()) {
        std::uniform_int_distribution<int> byte(1, 255);
        std::string noise;
        while (noise.size() < static_cast<size_t>(f.garbageBytes)) {
            const char c = static_cast<char>(byte(noise_));
            // Line ends are left out, so the garbage stays on the first line of the reply instead
            // of forming lines of its own.
            if (c != kLineFeed && c != kCarriageReturn) {
                noise += c;
            }
        }
        text = noise + text;
    }
    if (f.oneByteReplies && text.size() > 1) {
        text.resize(1);
    }
    return text;
}

void SimModem::note(std::string_view text) const {
    if (log_) {
        log_(text);
    }
}

// Links and data mode -------------------------------------------------------------------------

bool SimModem::acceptsLinkFrom(const SimModem& master) const {
    // The slave's side of the rule: it must be free and in the slave role, with the same pin code.
    // Without a bond it takes any such master, with one only the bonded address.
    return !gone_ && peer_ == nullptr && state_.atR == 1 &&
           (!isBonded(state_) || state_.bondAddress == master.state().address) &&
           state_.pinCode == master.state().pinCode;
}

// The master's side: the modem this one would link to now, or null. It needs the master role,
// auto-connect on, a bond and no link yet; a bond to its own address finds nothing.
SimModem* SimModem::linkTarget() const {
    if (air_ == nullptr || gone_ || peer_ != nullptr || state_.atR != 0 || state_.atO != 0 ||
        !isBonded(state_)) {
        return nullptr;
    }
    SimModem* slave = air_->find(state_.bondAddress);
    if (slave == nullptr || slave == this || !slave->acceptsLinkFrom(*this)) {
        return nullptr;
    }
    return slave;
}

// Can be called repeatedly: a running delay is kept, not restarted. With a delay of 500, checks at
// 100 and 300 both leave the link due at 600. Losing the target cancels it.
void SimModem::checkAutoConnect(Micros now) {
    if (linkTarget() == nullptr) {
        connectAt_.reset();
    } else if (!connectAt_) {
        connectAt_ = now + config_.connectDelay;
    }
}

void SimModem::linkUp(SimModem& slave) {
    peer_ = &slave;
    slave.peer_ = this;
    // Both sides start alike, whatever was half done in command mode or waiting on a timer.
    for (SimModem* side : {this, &slave}) {
        side->dataMode_ = true;
        side->connectAt_.reset();
        side->resetEscape();
        side->lineBuffer_.clear(); // a half-typed command is data's now
        side->lineOverflow_ = false;
    }
    note("link up with " + slave.state().address);
    slave.note("link up with " + state_.address);
}

void SimModem::dropLink(Micros now) {
    if (peer_ == nullptr) {
        return;
    }
    // Both pointers are cleared before the link check below, so the two modems count as free and
    // may start connecting again.
    SimModem* other = std::exchange(peer_, nullptr);
    other->peer_ = nullptr;
    for (SimModem* side : {this, other}) {
        side->dataMode_ = false;
        side->resetEscape();
    }
    note("link down");
    other->note("link down");
    if (air_ != nullptr) {
        air_->checkLinks(now);
    }
}

void SimModem::enterCommandMode(Micros now) {
    advance(now);
    if (inDataMode()) {
        // Only this side changes; peer_ stays set and the other modem remains in its mode.
        dataMode_ = false;
        resetEscape();
        note("command mode, link kept");
    }
}

void SimModem::resetEscape() {
    heldPlus_ = 0;
    escapeCheckAt_.reset();
    // With no last byte on record, the next data counts as following a quiet time, so an escape
    // can come right after a link is made.
    lastDataAt_.reset();
}

void SimModem::dataBytes(std::string_view bytes, Micros now) {
    // Measured once, from the previous chunk to this one; bytes within a chunk have no times of
    // their own.
    const bool quietBefore = !lastDataAt_ || now - *lastDataAt_ >= config_.escapeGuard;
    std::string forward;
    for (char byte : bytes) {
        const bool mayEscape = state_.atX == 1 && byte == kEscapeChar &&
                               heldPlus_ < kEscapeLength && (heldPlus_ > 0 || quietBefore);
        // Pluses are held back only at the start of a chunk. After a quiet time "+++" is held, but
        // "a+++" is forwarded whole.
        if (mayEscape && forward.empty()) {
            ++heldPlus_;
            continue;
        }
        // The held pluses go out ahead of the byte that broke the sequence, so nothing is lost or
        // reordered: "++a" arrives as "++a", and a fourth plus releases all four.
        forward.append(static_cast<size_t>(heldPlus_), kEscapeChar);
        heldPlus_ = 0;
        forward += byte;
    }
    lastDataAt_ = now;
    escapeCheckAt_.reset();
    if (heldPlus_ > 0) {
        // Each further chunk restarts the guard, so the escape counts only after silence. Pluses
        // sent one by one add up, because heldPlus_ lasts between calls.
        escapeCheckAt_ = now + config_.escapeGuard;
    }
    if (!forward.empty()) {
        peer_->fromAir(forward, now + config_.airLatency);
    }
}

void SimModem::endEscapeGuard(Micros at) {
    if (!inDataMode()) {
        heldPlus_ = 0;
        return;
    }
    if (heldPlus_ == kEscapeLength) {
        heldPlus_ = 0;
        dataMode_ = false;
        note("escape: command mode, link kept");
        if (state_.atQ == 0) {
            // Ready at the end of the guard, without the usual command latency.
            send(std::string(kOk), at, line());
        }
        return;
    }
    // Fewer than three: they were data after all.
    peer_->fromAir(std::string(static_cast<size_t>(heldPlus_), kEscapeChar),
                   at + config_.airLatency);
    heldPlus_ = 0;
}

void SimModem::fromAir(std::string_view bytes, Micros ready) {
    if (gone_ || !inDataMode()) {
        return; // a modem in command mode drops what its peer sends
    }
    // Uses this modem's own line settings, which may differ from those of the sending side.
    tx_.queue(std::string(bytes), ready, line());
}

void SimModem::vanish(Micros at) {
    // Set before dropLink, so that its link check cannot choose this modem again. The former peer
    // falls back to command mode.
    gone_ = true;
    tx_.clear();
    lineBuffer_.clear();
    connectAt_.reset();
    dropLink(at);
    note("gone");
}

} // namespace sim
