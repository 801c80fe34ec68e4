/*
 * Runs modem jobs as a chain of timed stages over one session, without blocking. A job passes
 * claim(), starts work on the session and calls begin(); arriving bytes, clock ticks and reopen
 * results then move the session on, and step() judges whether the stage is over. stageEnded()
 * passes control to that stage's handler, which begins the next stage or closes the job through
 * done(). Settings held in read_ count only while hasRead_ is set, so write, reset, search and
 * connect need a find or read that succeeded before them. Output gathers as line actions and
 * events until the page takes it.
 */
#include "web/core/web_port.h"

#include "engine/codes.h"
#include "engine/factory_settings.h"
#include "engine/inquiry_line.h"
#include "protocol/line_settings.h"
#include "protocol/text.h"
#include "web/core/json.h"
#include "web/core/web_pair.h"

#include <algorithm>
#include <utility>

namespace {

constexpr double kTickMs = 10;
// A page in a background tab is woken about once a second; time beyond this is not caught up.
constexpr int kMostTicksAtOnce = 200;
// What comes back to a raw line belongs to it until this much silence.
constexpr int kAnswerQuietMs = 300;
// Caps a raw line's wait when the other side keeps sending and the silence above never comes.
constexpr int kAnswerMostMs = 10'000;
// What a probe try waits at the least: a page's bytes pass through the browser and its timers
// run late under load, so a native port's allowance would take a slow answer for none and
// credit it to the next try.
constexpr int kTryPatienceMs = 200;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    return out;
}

} // namespace

// Goes through allKeys(), so a key added there shows up here and in the page with no change to
// this function. The address is put in apart because it is the modem's own and not a setting that
// write() accepts.
std::string settingsJson(const ModemSettings& s) {
    json::Object o;
    o.add("address", toUtf8(s.address));
    for (const Key key : allKeys()) {
        o.add(keyName(key), textValue(key, s));
    }
    return o.text();
}

// Any stop-bit value other than 2 is reported as 1, so the page sees just those two.
std::string lineJson(const LineSettings& line) {
    return json::Object()
        .add("baudRate", static_cast<long long>(line.baudRate))
        .add("parity", parityName(line.parity))
        .add("stopBits", line.stopBits == 2 ? 2 : 1)
        .text();
}

// The session is built on line_, so line_ must stay declared before session_ in the class: members
// are constructed in the order of declaration.
WebPort::WebPort()
    : session_(line_, SessionOptions{.link = {.pacing = Pacing::ReplyDriven},
                                     .followLineSettings = true}) {
    session_.setObserver(this);
}

// A pair keeps plain pointers to both its ports, so it has to hear of this one going before the
// pointer goes stale.
WebPort::~WebPort() {
    if (pair_ != nullptr) {
        pair_->portGone(this);
    }
}

// An empty delivery returns early so that it does not restart the silence that ends a raw line's
// answer. The session takes the bytes in and advances before step() looks, so a stage that these
// bytes complete ends in this same call.
void WebPort::received(const uint8_t* bytes, uint32_t count) {
    if (gone_ || count == 0) {
        return;
    }
    quiet_ = 0;
    session_.received(bytes, count);
    session_.advance();
    step();
}

// Turns the page's irregular clock into fixed 10 ms ticks. The first call just notes the time,
// since there is nothing yet to measure from.
void WebPort::tick(double nowMs) {
    if (lastMs_ < 0 || line_.awaitingReopen() || gone_) {
        lastMs_ = nowMs; // no time passes for the session while the port is reopened
        return;
    }
    int n = 0;
    // The remainder is carried over: 25 ms after the last tick, two ticks run and lastMs_ stays 5
    // ms behind nowMs. The reopen test is repeated on each round because a tick may itself ask for
    // a reopen, and time has to stand still from there.
    while (nowMs - lastMs_ >= kTickMs && !line_.awaitingReopen()) {
        lastMs_ += kTickMs;
        // With 5000 ms to catch up, 500 ticks are due; the 201st sets the clock to nowMs and is
        // the last to run, and the rest are dropped.
        if (++n > kMostTicksAtOnce) {
            lastMs_ = nowMs;
        }
        ++ticks_;
        ++quiet_;
        session_.tick();
        session_.advance();
        step();
    }
}

// Takes effect once; a later call returns early, so the first reason is the one kept. gone_ is set
// before the session, the pair or a stage handler runs, because the handlers test it first and
// report the loss instead of a plain failure.
void WebPort::lost(const std::string& why) {
    if (gone_) {
        return;
    }
    gone_ = true;
    goneWhy_ = why;
    line_.close();
    session_.lineLost();
    if (pair_ != nullptr) {
        pair_->check();
    }
    // A pair job is left out here because the pair ends it, through check() and leavePair().
    if (job_ != Job::None && job_ != Job::Pair) {
        stageEnded(false);
    }
}

// Outside a probe a refused reopen counts as losing the line, as the job cannot go on at settings
// the port does not take. In a probe it costs one try.
void WebPort::reopened(const std::string& error) {
    line_.reopened();
    if (!error.empty() && stage_ == Stage::Probe) {
        // A framing this port cannot take is passed over, as a native port's refusal is: the
        // try hears nothing and the next one reopens the port.
        refused_.push_back(describeLine(line_.settings()) + ": " + error);
        step();
        return;
    }
    if (!error.empty()) {
        lost("the port could not be opened at " + describeLine(line_.settings()) + ": " + error);
        return;
    }
    session_.advance();
    step();
}

// Leaves the list empty, so an event is given out once.
std::vector<std::string> WebPort::takeEvents() {
    return std::exchange(events_, {});
}

std::string WebPort::take() {
    std::vector<std::string> actions;
    for (const LineAction& a : takeActions()) {
        if (a.kind == LineAction::Write) {
            std::vector<std::string> bytes;
            for (const char c : a.bytes) {
                // Bytes go out as decimal numbers, "AT" as [65,84], so that any value survives
                // JSON text. The cast comes first because char may be signed, and the byte 0xFF
                // would then be written as -1 instead of 255.
                bytes.push_back(std::to_string(static_cast<uint8_t>(c)));
            }
            actions.push_back(json::Object().raw("write", json::array(bytes)).text());
        } else {
            actions.push_back(json::Object().raw("reopen", lineJson(a.settings)).text());
        }
    }
    std::string out = json::Object()
                          .raw("actions", json::array(actions))
                          .raw("events", json::array(takeEvents()))
                          .add("busy", busy())
                          .text();
    return out;
}

std::string WebPort::lostText() const {
    return goneWhy_.empty() ? "the serial line was lost (was the adapter unplugged?)" : goneWhy_;
}

// Gate for starting a job: on false the "done" event has already been added and the caller just
// returns. On true the caller owes one done(), at once or at the end of its stages, or the port
// stays busy.
bool WebPort::claim(Job job) {
    if (job_ != Job::None) {
        // Built by hand and not through done(), which would clear job_ and stage_ and so end the
        // job that is still running. The empty job name sets this refusal apart from that job's
        // own end.
        addEvent(json::Object()
                     .add("e", "done")
                     .add("job", "")
                     .add("ok", false)
                     .add("error", "another job is still running: wait for it or cancel it")
                     .raw("result", "{}")
                     .text());
        return false;
    }
    if (gone_) {
        // Set just so that done() names the refused job; done() clears it again.
        job_ = job;
        done(false, lostText());
        return false;
    }
    job_ = job;
    return true;
}

// Call this last, after the session has been given its work: step() runs at the end, and for most
// stages a session that is not busy means the stage is over. The stage can therefore have ended,
// or even the whole job, by the time this returns.
void WebPort::begin(Stage stage, int limitMs) {
    stage_ = stage;
    ticks_ = 0;
    quiet_ = 0;
    limit_ = ticksFor(limitMs);
    session_.advance(); // a job's first command goes at once
    step();
}

// Safe to call after any change, since it acts only on what it finds. Most stages end when the
// session falls idle or the limit is reached; a raw line has no such end and goes by silence.
void WebPort::step() {
    if (stage_ == Stage::Idle || stage_ == Stage::Pair) {
        if (pair_ != nullptr) {
            pair_->check();
        }
        return;
    }
    if (stage_ == Stage::Listen) {
        // quiet_ starts at zero in begin() and returns to zero with each delivery. A line that
        // nobody answers thus ends after 300 ms with an empty answer, and one whose last bytes
        // come at 800 ms ends at about 1100 ms.
        if (quiet_ >= ticksFor(kAnswerQuietMs) || ticks_ >= limit_ || gone_) {
            stageEnded(false);
        }
        return;
    }
    if (!session_.busy()) {
        stageEnded(false);
    } else if (ticks_ >= limit_) {
        // The session is stopped before the handler runs, so that the handler can give it new
        // work.
        session_.stop();
        stageEnded(true);
    }
}

void WebPort::stageEnded(bool timedOut) {
    // The stage is cleared before its handler runs, because the handler may begin the next one and
    // that must not be overwritten afterwards.
    const Stage stage = std::exchange(stage_, Stage::Idle);
    switch (stage) {
    case Stage::Probe: probeEnded(); return;
    case Stage::ReadBack: readEnded(timedOut); return;
    case Stage::Save: saveEnded(timedOut); return;
    case Stage::Listen:
        if (gone_) {
            done(false, lostText());
        } else {
            done(true, "", json::Object().add("answer", answer_).text());
        }
        return;
    case Stage::Search:
    case Stage::CancelSearch: searchEnded(timedOut || stage == Stage::CancelSearch); return;
    case Stage::ConnectRead:
    case Stage::CodesOn:
    case Stage::Connect:
    case Stage::LinkWait:
        // Put back because connectStageEnded() serves four stages and reads stage_ itself to tell
        // them apart.
        stage_ = stage;
        connectStageEnded(timedOut);
        return;
    case Stage::Idle:
    case Stage::Pair: return;
    }
}

// The one way out for a claimed job. job_ becomes None before the event is added, so take()
// reports the port as not busy together with the "done" event.
void WebPort::done(bool ok, const std::string& error, const std::string& resultJson) {
    // Indexed by the value of Job, so names and enumerators must keep the same order: Write is 3
    // and gives "write". A new job needs its name at the matching place.
    static constexpr const char* kNames[] = {"",     "find",   "read",    "write", "reset",
                                             "send", "search", "connect", "pair"};
    const Job job = std::exchange(job_, Job::None);
    stage_ = Stage::Idle;
    addEvent(json::Object()
                 .add("e", "done")
                 .add("job", kNames[static_cast<int>(job)])
                 .add("ok", ok)
                 .add("error", error)
                 .raw("result", resultJson)
                 .text());
}

// --- find and read

void WebPort::find() {
    if (!claim(Job::Find)) {
        return;
    }
    // Any speed, stop bits and parity, "AT" first: a modem with echo or result codes off, or
    // left at settings nobody remembers, is found too.
    ProbePlan plan = probePlan(JobOptions{}, everyFraming(JobOptions{}));
    plan.attentionFirst = true;
    plan.limit = ticksFor(kTryPatienceMs);
    // Cleared at the start, so that after a find that fails, write, reset, search and connect are
    // refused instead of working from an earlier modem's settings.
    hasRead_ = false;
    refused_.clear();
    triesAsked_ = plan.tries.size();
    session_.probe(plan);
    begin(Stage::Probe, probeLimitMs(plan));
}

void WebPort::probeEnded() {
    const auto& found = session_.found();
    if (gone_) {
        done(false, lostText());
        return;
    }
    // Only when as many tries were refused as were planned is the port itself to blame. With 20
    // tries and 19 refusals one try did reach the line, and the message about the modem below
    // applies.
    if (!found && !refused_.empty() && refused_.size() >= triesAsked_) {
        done(false, "The port could not be opened at any line settings: " + refused_.front());
        return;
    }
    if (!found) {
        const auto& f = session_.failure();
        done(false, f && f->kind == FailureKind::Linked
                        ? "The modem is linked to another: what is sent to it goes across "
                          "instead of being answered. End the link from the other side, or "
                          "power-cycle the modem, and connect again."
                        : "No modem answered at any speed, stop-bit or parity setting. Check "
                          "that the modem has power and is wired to this adapter (TX to RX), "
                          "and that no other program uses the port; a modem linked to another "
                          "answers nothing until the link ends.");
        return;
    }
    address_ = session_.link().read().address;
    addEvent(json::Object()
                 .add("e", "found")
                 .raw("line", lineJson(found->line))
                 .add("framing", describeLine(found->line))
                 .add("address", toUtf8(address_))
                 .text());
    // The job stays Find through this second stage; readEnded() goes by that to add the line found
    // to the result.
    session_.readBack();
    begin(Stage::ReadBack, kReadLimitMs);
}

void WebPort::read() {
    if (!claim(Job::Read)) {
        return;
    }
    session_.readBack();
    begin(Stage::ReadBack, kReadLimitMs);
}

void WebPort::readEnded(bool timedOut) {
    if (gone_) {
        done(false, lostText());
        return;
    }
    if (timedOut || session_.failure()) {
        done(false, "The modem answered but sent no settings listing. Try again; if it goes on, "
                    "power-cycle the modem.");
        return;
    }
    read_ = session_.link().read();
    // read_ was just replaced as a whole, so the address noted by the probe is put back into it.
    read_.address = address_;
    hasRead_ = true;
    const std::string settings = settingsJson(read_);
    addEvent(json::Object().add("e", "settings").raw("settings", settings).text());
    json::Object result;
    result.raw("settings", settings);
    if (const auto& found = session_.found(); found && job_ == Job::Find) {
        result.raw("line", lineJson(found->line))
            .add("framing", describeLine(found->line))
            .add("echo", found->reply == ProbeReply::Echo)
            .add("resultCodes", !isQuiet(read_));
    }
    result.add("address", toUtf8(address_)).add("linked", read_.atS == 1);
    done(true, "", result.text());
}

// --- write and reset

void WebPort::write(const std::map<std::string, std::string>& values) {
    if (!claim(Job::Write)) {
        return;
    }
    Target target;
    for (const auto& [name, value] : values) {
        if (name == "address") {
            continue; // the modem's own, not a setting
        }
        const auto key = keyOf(name);
        if (!key) {
            done(false, "'" + name + "' is no setting of the modem");
            return;
        }
        if (auto error = setValue(target, *key, value)) {
            done(false, name + ": " + *error);
            return;
        }
    }
    program(target, walks::kSave);
}

void WebPort::reset() {
    if (!claim(Job::Reset)) {
        return;
    }
    // Every key is marked as set, so the comparison and the later read-back cover all settings and
    // not just those that differ from the factory's.
    Target target;
    applyFactorySettings(target.values);
    for (const Key key : allKeys()) {
        target.set(key);
    }
    program(target, walks::kFactoryReset);
}

// Common end of write() and reset(), which differ in the target and the walk. Only keys whose
// wanted value differs from read_ count as changes, which is why a valid reading is required.
void WebPort::program(const Target& target, const Walk& walk) {
    if (!hasRead_) {
        done(false, "Connect to the modem first: its settings have not been read.");
        return;
    }
    wanted_ = wantedFrom(read_, target);
    keys_ = target.keys;
    changes_ = differingKeys(read_, wanted_, keys_);
    // Nothing differs, so the job succeeds without a byte sent. Saving a page whose values were
    // not edited ends here.
    if (changes_.empty()) {
        done(true, "",
             json::Object()
                 .add("changed", std::vector<std::string>{})
                 .add("failed", std::vector<std::string>{})
                 .raw("settings", settingsJson(read_))
                 .text());
        return;
    }
    // Kept so that saveEnded() can tell whether the modem moved to another speed or framing during
    // a save that stopped short.
    opened_ = line_.settings();
    session_.save(wanted_, walk);
    begin(Stage::Save, kSaveLimitMs);
}

// Two outcomes: a save that stopped short is reported by how far each change got, and a completed
// one by comparing the read-back with what was wanted.
void WebPort::saveEnded(bool timedOut) {
    ModemSettings after = session_.link().read();
    after.address = address_;
    json::Object result;
    result.add("changed", keyNames(changes_));
    const auto& f = session_.failure();
    if (timedOut || f || gone_) {
        const SaveSorting sorting = sortBySaveProgress(changes_, session_.progress());
        const LineSettings now = session_.modemLine();
        const bool moved = now.baudRate != opened_.baudRate || now.parity != opened_.parity ||
                           now.stopBits != opened_.stopBits;
        const bool lost = gone_ || (f && f->kind == FailureKind::LineLost);
        const std::string stopped = lost ? lostText() : f ? f->why : "the save did not end";
        // "failed" stays empty here because it names settings that the read-back showed to be
        // wrong, and no read-back was completed. The three lists that follow sort the changes by
        // progress instead.
        result.add("failed", std::vector<std::string>{})
            .add("confirmed", sorting.confirmed)
            .add("unconfirmed", sorting.unconfirmed)
            .add("notSent", sorting.notSent)
            .add("stopped", stopped)
            .raw("movedLine", moved ? lineJson(now) : "null");
        hasRead_ = false; // what the modem holds now is not known
        done(false,
             "The write stopped short (" + stopped +
                 "): " + std::to_string(changes_.size() - sorting.notSent.size()) + " of " +
                 std::to_string(changes_.size()) + " changes sent, nothing verified." +
                 (moved ? " The modem now works at " + describeLine(now) + "." : ""),
             result.text());
        return;
    }
    read_ = after;
    // Compares all the keys asked for and not just changes_, so a setting that was already right
    // but came out different after the save is reported too.
    const std::vector<std::string> failed = keyNames(differingKeys(after, wanted_, keys_));
    const std::string settings = settingsJson(after);
    addEvent(json::Object().add("e", "settings").raw("settings", settings).text());
    result.add("failed", failed).raw("settings", settings).raw("movedLine", "null");
    done(failed.empty(),
         failed.empty() ? "" : "The modem did not take: " + joined(failed) + " (read back).",
         result.text());
}

// --- raw line

void WebPort::send(const std::string& text) {
    if (!claim(Job::Send)) {
        return;
    }
    // The limit itself is refused: a text of kMaxCommandLength - 1 bytes is the longest that
    // passes. The size is in bytes, so a character outside ASCII counts more than once in UTF-8.
    if (text.size() >= StepState::kMaxCommandLength) {
        done(false, "'" + text + "' is too long (" +
                        std::to_string(StepState::kMaxCommandLength - 1) + " bytes at most)");
        return;
    }
    answer_.clear();
    session_.sendRaw(text);
    begin(Stage::Listen, kAnswerMostMs);
}

void WebPort::terminalLine(std::string_view line) {
    const std::string text(withoutLineEnd(line));
    addEvent(json::Object().add("e", "terminal").add("text", text).text());
    // Terminal lines are shown as events in any stage, but only those that arrive while a raw line
    // listens become part of its answer.
    if (stage_ == Stage::Listen) {
        answer_.push_back(text);
    }
}

// --- search and connect

void WebPort::search() {
    if (!claim(Job::Search)) {
        return;
    }
    if (!hasRead_) {
        done(false, "Connect to the modem first: its settings have not been read.");
        return;
    }
    devices_.clear();
    session_.search();
    begin(Stage::Search, kSearchLimitMs);
}

void WebPort::inquiryStarted() {
    // The list starts again when the inquiry does, so rows that came before it are not in the
    // final result.
    devices_.clear();
    addEvent(json::Object().add("e", "searchStarted").text());
}

void WebPort::searchRow(InquiryLine kind, std::string_view line) {
    if (kind != InquiryLine::Device) {
        return;
    }
    const std::string text(withoutLineEnd(line));
    const std::string address = toUtf8(inquiry::addressOfLine(text));
    const std::string row = json::Object().add("line", text).add("address", address).text();
    // Kept without the "e" member of the event, as an entry for the result's "devices" array. Rows
    // are not compared, so a device listed twice appears twice.
    devices_.push_back(row);
    addEvent(json::Object().add("e", "device").add("line", text).add("address", address).text());
}

// The devices seen so far are in the result whatever the outcome, so a search cut short still
// gives the page what it found.
void WebPort::searchEnded(bool stoppedShort) {
    const std::string result = json::Object().raw("devices", json::array(devices_)).text();
    if (gone_) {
        done(false, lostText(), result);
    } else if (stoppedShort) {
        done(false, "The search was cancelled.", result);
    } else if (session_.failure()) {
        done(false, "The search did not end with \"Inquiry End.\" (is the modem a master?)",
             result);
    } else {
        done(true, "", result);
    }
}

void WebPort::cancel() {
    // A running search is ended by a walk sent to the modem, so the job stays claimed until that
    // walk is over. A second cancel() during it falls through to the last branch and ends the job
    // at once.
    if (stage_ == Stage::Search && !gone_) {
        session_.walk(walks::kCancelSearch);
        begin(Stage::CancelSearch, kCancelLimitMs);
        return;
    }
    if (job_ == Job::Pair && pair_ != nullptr) {
        pair_->stop();
        return;
    }
    if (job_ != Job::None) {
        session_.stop();
        done(false, "Cancelled.");
    }
}

void WebPort::connect(const std::string& address) {
    if (!claim(Job::Connect)) {
        return;
    }
    // A scratch target: setValue() serves here to check the address and bring it to its plain
    // form, and nothing is written from it.
    Target target;
    if (setValue(target, Key::Bond, address)) {
        done(false, "'" + address + "' is not an address (12 hexadecimal digits)");
        return;
    }
    if (!hasRead_) {
        done(false, "Connect to the modem first: its settings have not been read.");
        return;
    }
    bondPlain_ = target.values.bondAddressPlain;
    codesSwitched_ = false;
    // What a connect changes is judged on the modem as it is now: a search before it made it
    // the master with auto-connect off.
    session_.readBack();
    begin(Stage::ConnectRead, kReadLimitMs);
}

// Reached once the fresh reading is in; before_ is what connectChanges() later measures the
// connect against. With result codes on, the CodesOn stage is skipped.
void WebPort::connectFrom(const ModemSettings& before) {
    before_ = before;
    if (isQuiet(before_)) {
        // Without result codes the walk's wait for a confirmation could only time out.
        session_.resultCodesOn();
        begin(Stage::CodesOn, kReadLimitMs);
        return;
    }
    session_.connect(bondPlain_);
    begin(Stage::Connect, kConnectLimitMs);
}

// Steps through ConnectRead, CodesOn if needed, Connect and LinkWait, each success beginning the
// next. "changed" goes into the result on failure too, since a connect that stops short may
// already have altered the modem.
void WebPort::connectStageEnded(bool timedOut) {
    const Stage stage = std::exchange(stage_, Stage::Idle);
    const std::vector<std::string> changed = connectChanges(before_, bondPlain_, codesSwitched_);
    json::Object result;
    result.add("changed", changed);
    if (gone_) {
        done(false, lostText(), result.raw("linkedTo", "null").text());
        return;
    }
    const bool failed = timedOut || session_.failure();
    if (stage == Stage::ConnectRead && !failed) {
        read_ = session_.link().read();
        read_.address = address_;
        connectFrom(read_);
        return;
    }
    if (stage == Stage::CodesOn && !failed) {
        // Set only once the stage has succeeded, so that the report of changes counts the switch
        // when it was really made.
        codesSwitched_ = true;
        session_.connect(bondPlain_);
        begin(Stage::Connect, kConnectLimitMs);
        return;
    }
    // LinkWait is left out because its outcome is judged by linkUp() at the end, whether or not
    // the wait failed or ran out.
    if (stage != Stage::LinkWait && failed) {
        done(false, "The connect sequence did not finish.", result.raw("linkedTo", "null").text());
        return;
    }
    if (stage == Stage::Connect) {
        hasRead_ = false; // bond and auto-connect changed
        if (isSlave(before_)) {
            done(false,
                 "The bond is set, but a slave does not connect: it waits for its master. Make "
                 "it the master and connect again.",
                 result.raw("linkedTo", "null").text());
            return;
        }
        session_.awaitLink(linkWaitPlan(JobOptions{}));
        // The limit is the link wait plus kConnectLimitMs, so this stage is not cut off at the
        // very moment the wait itself runs out.
        begin(Stage::LinkWait, linkWaitMs(JobOptions{}) + kConnectLimitMs);
        return;
    }
    if (session_.linkUp()) {
        done(true, "", result.add("linkedTo", toUtf8(bondPlain_)).text());
        return;
    }
    done(false,
         "No link to " + toUtf8(dashedAddress(bondPlain_)) +
             " within 10 s: the modem still answers commands and says \"no link\" (is the other "
             "device in range, discoverable and willing to link, with the same PIN?)",
         result.raw("linkedTo", "null").text());
}

// --- observer

void WebPort::settingSent(Field field) {
    // A field with no row has no name to show, so it passes without an event.
    if (const SettingRow* row = rowOf(field)) {
        addEvent(json::Object().add("e", "sending").add("key", row->cliName).text());
    }
}

void WebPort::written(WalkId /*walk*/) {
    addEvent(json::Object().add("e", "written").text());
}

// --- pairing

void WebPort::joinPair(WebPair* pair) {
    pair_ = pair;
    job_ = Job::Pair;
    stage_ = Stage::Pair;
}

// pair_ is cleared first, so neither step() nor the destructor reaches the pair again. The
// session's observer is set back to this port, as a pair has relays of its own for that role, and
// the earlier reading is dropped because pairing may have changed the settings.
void WebPort::leavePair(bool ok, const std::string& error, const std::string& resultJson) {
    pair_ = nullptr;
    session_.setObserver(this);
    hasRead_ = false;
    done(ok, error, resultJson);
}
