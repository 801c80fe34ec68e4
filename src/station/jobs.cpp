/*
 * Runs one command on one port and fills a PortResult with what came of it. A Job ties a live
 * session to that result: it opens the port, probes for the modem, reads its settings, saves
 * changes and compares the new listing with what was wanted. Steps return false after writing the
 * exit code and error, so the job functions chain them and hand back the result as it stands.
 * Order matters: a save compares against the link's last read settings, so a read-back has to come
 * before it. Raw sending skips the probe and works on an opened line directly.
 */
#include "station/jobs.h"

#include "engine/codes.h"
#include "engine/entries.h"
#include "engine/inquiry_line.h"
#include "engine/pairing.h"
#include "engine/reply_parsers.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kProbeTailMs = 30;
// Silence around an escape sequence: a second, as a modem wants it, and a margin.
constexpr int kEscapeGuardMs = 1100;

std::string joined(const std::vector<std::string>& names) {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : ", ") + n;
    }
    // An empty list reads "none", so callers that build a message around the names check for
    // emptiness first where that word would mislead.
    return out.empty() ? "none" : out;
}

template <class T>
void addOnce(std::vector<T>& list, const T& item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
        list.push_back(item);
    }
}

std::string ratesText(const std::vector<uint32_t>& rates) {
    std::vector<std::string> names;
    for (const uint32_t r : rates) {
        names.push_back(std::to_string(r));
    }
    return joined(names) + " bit/s";
}

bool sameLine(const LineSettings& a, const LineSettings& b) {
    return a.baudRate == b.baudRate && a.parity == b.parity && a.stopBits == b.stopBits;
}

// "+++": what a linked modem with its escape mode on takes back to command mode.
bool isEscapeSequence(const std::string& text) {
    return text == "+++";
}

// One sent text and what came back.
void noteAnswer(PortResult& result, const std::string& text, std::vector<std::string> answer) {
    for (auto& a : answer) {
        a = std::string(withoutLineEnd(a));
    }
    // `sent` is dereferenced without a check: the job must have emplaced it before the first call.
    result.sent->push_back({text, std::move(answer)});
}

} // namespace

std::string linkAdvice(const std::string& port) {
    return "with its escape mode on, `vantorell-cli send --raw " + port +
           " +++` takes it back to command mode; otherwise end the link from the other side or "
           "power-cycle the modem";
}

// The result is held by reference and written until the destructor runs, so the PortResult has to
// be declared before the Job and outlive it.
Job::Job(const std::string& port, const JobContext& ctx, PortResult& result, ListingVariant variant)
    : ctx_(ctx), result_(result), start_(Clock::now()),
      live_(ctx.options.paced ? Pacing::Specified : Pacing::ReplyDriven, true, ctx.trace,
            ctx.interrupted, variant) {
    result_.port = port;
}

Job::~Job() {
    result_.ms = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
}

// Returns false so that a failing step can end with `return fail(...)`. A later call replaces the
// code and text of an earlier one.
bool Job::fail(int code, const std::string& text) {
    result_.exit = code;
    result_.error = text;
    return false;
}

bool Job::openFailed(const std::string& error) {
    // A known open error gives the listing its short reason; with 0 the full error text stands in.
    // The error field gets the full text either way.
    const int why = live_.line().openError();
    result_.cannotOpen = why != 0 ? describeOpenError(why) : error;
    return fail(exitcode::kNoModem, error);
}

bool Job::openLine(uint32_t rate) {
    if (auto error = live_.open(result_.port, lineSettings(ctx_.options, rate)); !error.empty()) {
        return openFailed(error);
    }
    result_.device = live_.line().device();
    return true;
}

bool Job::openForProbe() {
    if (auto error = live_.openForProbe(result_.port); !error.empty()) {
        return openFailed(error);
    }
    result_.device = live_.line().device();
    return true;
}

bool Job::open() {
    const JobOptions& o = ctx_.options;
    if (!openForProbe()) {
        return false;
    }
    std::vector<LineSettings> tries;
    for (const uint32_t rate : probeSpeeds(o, false)) {
        tries.push_back(lineSettings(o, rate));
    }
    // The tries differ in speed alone, so the first one's framing describes them all. The list is
    // never empty, because probeSpeeds returns at least one rate.
    if (!probe(probePlan(o, tries), describeFraming(tries.front()))) {
        return false;
    }
    result_.address = live_.link().read().address;
    return true;
}

bool Job::probe(const ProbePlan& plan, const std::string& framing) {
    live_.session().probe(plan);
    // The return value of the run is not used: whether a modem was found decides, even if the run
    // ended at its limit.
    live_.run(probeLimitMs(plan));
    if (live_.session().found()) {
        return true;
    }
    return fail(exitcode::kNoModem,
                live_.interrupted() ? result_.port + ": interrupted" : noAnswerText(plan, framing));
}

// What was tried, what the port refused and what the line showed, and what to do next.
std::string Job::noAnswerText(const ProbePlan& plan, const std::string& framing) {
    const std::string& port = result_.port;
    const ModemSession& session = live_.session();
    // Checked before the skipped tries are looked at, since a linked line did show traffic and "no
    // answer" would send the user after cables.
    if (session.failure() && session.failure()->kind == FailureKind::Linked) {
        result_.linked = true;
        result_.noAnswer = "linked: another modem's command lines come through it";
        return port + ": linked to another modem: its line carries the other side's command " +
               "lines, and what is sent to it goes across instead of being answered; " +
               linkAdvice(port);
    }
    const auto& skipped = session.skipped();
    std::vector<uint32_t> tried;
    for (const LineSettings& t : plan.tries) {
        // A speed counts as tried when at least one of its framings was not skipped.
        if (std::none_of(skipped.begin(), skipped.end(),
                         [&](const ProbeSkip& k) { return sameLine(k.line, t); })) {
            addOnce(tried, t.baudRate);
        }
    }
    std::vector<uint32_t> refusedRates;
    std::vector<std::string> refusedFramings;
    for (const ProbeSkip& k : skipped) {
        // This needs the finished `tried` list. If all tries at a speed were skipped, the speed
        // itself is reported as refused; if 9600 was tried without parity but skipped with odd
        // parity, only that framing is listed.
        if (std::find(tried.begin(), tried.end(), k.line.baudRate) == tried.end()) {
            addOnce(refusedRates, k.line.baudRate);
        } else {
            addOnce(refusedFramings, describeLine(k.line));
        }
    }
    std::string refused;
    if (!refusedRates.empty()) {
        refused = ratesText(refusedRates);
    }
    if (!refusedFramings.empty()) {
        refused += (refused.empty() ? "" : ", ") + joined(refusedFramings);
    }
    if (tried.empty()) {
        result_.noAnswer = "the port cannot take " + refused;
        // The first skip's reason stands for all of them; an empty plan has no skip to quote, so
        // it says "no tries".
        return port + ": the port cannot take " + refused + "; nothing was sent (" +
               (skipped.empty() ? std::string("no tries") : skipped.front().why) + ")";
    }
    // An empty framing means that all of them were tried, as findJob does. The advice to run find
    // is then left out below, since it would suggest the same search again.
    const std::string where =
        "at " + ratesText(tried) + " " +
        (framing.empty() ? "with every stop-bit and parity setting" : framing);
    const std::string skippedText =
        refused.empty() ? "" : " (skipped " + refused + ": the port cannot take them)";
    result_.noAnswer = "no answer " + where + skippedText;
    return port + ": no modem answered " + where + skippedText + "; check the cable and power" +
           (framing.empty() ? "" : ", or try `vantorell-cli find " + port + "`") +
           "; a modem linked to another (after pair or connect) answers nothing: " +
           linkAdvice(port);
}

// Both a run that did not end in time and a failure in the session count as no listing. findJob
// calls this too and then clears the exit code and error, because a modem without a listing still
// counts as found there.
bool Job::readBack() {
    live_.session().readBack();
    if (!live_.run(kReadLimitMs) || live_.session().failure()) {
        return fail(exitcode::kNoModem,
                    result_.port + ": the modem answered but sent no settings listing");
    }
    result_.address = live_.link().read().address;
    return true;
}

std::vector<Key> Job::noteChanges(const ModemSettings& wanted, const std::vector<Key>& keys) {
    result_.programmed = true;
    // The link must still hold the settings from before the save here; called after it, the list
    // would show what is left to change instead of what was changed.
    const std::vector<Key> changed = differingKeys(live_.link().read(), wanted, keys);
    result_.changed = keyNames(changed);
    return changed;
}

// Two lists are in play: `keys` is all that was asked for, `changes` only what differed at the
// start. A save that stops short is reported by changes, while a finished one is verified on all
// keys, so a setting that was right before and is wrong afterwards is noticed as well.
bool Job::save(const ModemSettings& wanted, const Walk& walk, const std::vector<Key>& keys) {
    const std::vector<Key> changes = noteChanges(wanted, keys);
    // Taken before the save starts, because the line may follow the modem to new settings during
    // the walk and stoppedShort needs the old ones to compare with.
    const LineSettings opened = live_.line().settings();
    live_.session().save(wanted, walk);
    const bool ended = live_.run(kSaveLimitMs);
    ModemSettings after = live_.link().read();
    // The address comes from the result, where the earlier listing put it, and not from the read
    // after the save.
    after.address = result_.address;
    // On this path result_.settings is not set, so values that were not verified are not shown as
    // the modem's settings.
    if (!ended || live_.session().failure()) {
        return stoppedShort(changes, opened);
    }
    result_.settings = after;
    return verify(after, wanted, keys);
}

bool Job::stoppedShort(const std::vector<Key>& keys, const LineSettings& opened,
                       const std::string& why) {
    const ModemSession& session = live_.session();
    SaveSorting sorting = sortBySaveProgress(keys, session.progress());
    result_.confirmed = std::move(sorting.confirmed);
    result_.unconfirmed = std::move(sorting.unconfirmed);
    result_.notSent = std::move(sorting.notSent);
    const LineSettings now = session.modemLine();
    // Noted only when the modem's line differs from the one at the start: opened at 9600 and moved
    // to 115200, movedLine holds 115200, the speed to reopen with.
    if (now.baudRate != opened.baudRate || now.parity != opened.parity ||
        now.stopBits != opened.stopBits) {
        result_.movedLine = now;
    }
    const auto& f = session.failure();
    const bool lost = live_.lineGone() || (f && f->kind == FailureKind::LineLost);
    // The first reason that applies wins: an interrupt, then a lost line, the session's own
    // reason, the caller's, and last a general text.
    result_.stopped = live_.interrupted() ? "interrupted"
                      : lost              ? "line lost"
                      : f                 ? f->why
                      : !why.empty()      ? why
                                          : "the save did not end";
    // A lost line decides the exit code even when the text says "interrupted". Sent covers
    // confirmed and unconfirmed changes: with 5 changes of which 2 were not sent, the message says
    // 3 of 5.
    return fail(lost ? exitcode::kNoModem : exitcode::kNotTaken,
                result_.port + ": " + result_.stopped + " during the save; " +
                    std::to_string(keys.size() - result_.notSent.size()) + " of " +
                    std::to_string(keys.size()) + " changes sent, nothing verified");
}

bool Job::verify(const ModemSettings& after, const ModemSettings& wanted,
                 const std::vector<Key>& keys) {
    // Only the keys asked for are compared, so other settings that differ do not fail the job.
    result_.failed = keyNames(differingKeys(after, wanted, keys));
    if (!result_.failed.empty()) {
        return fail(exitcode::kNotTaken, result_.port + ": the modem did not take: " +
                                             joined(result_.failed) + " (read back)");
    }
    return true;
}

std::string reopenCommand(const std::string& port, const LineSettings& line) {
    std::string command = "vantorell-cli read " + port + " --baud " + std::to_string(line.baudRate);
    // No parity and one stop bit are left out, being what the command assumes. Two stop bits at
    // 115200 on COM5 give "vantorell-cli read COM5 --baud 115200 --stop-bits 2".
    if (line.parity != 0) {
        command += std::string(" --parity ") + parityName(line.parity);
    }
    if (line.stopBits == 2) {
        command += " --stop-bits 2";
    }
    return command;
}

PortResult readJob(const std::string& port, const JobContext& ctx) {
    PortResult result;
    Job job(port, ctx, result);
    if (job.open() && job.readBack()) {
        result.settings = job.live().link().read();
        if (result.settings->atS == 1) {
            // In command mode with its link kept (after an escape): it answers, the link stays.
            result.linked = true;
            result.link = LinkSeen::CommandMode;
        }
    }
    return result;
}

PortResult programJob(const std::string& port, const Target& target, const JobContext& ctx,
                      const Walk& walk) {
    PortResult result;
    Job job(port, ctx, result);
    if (job.open() && job.readBack()) {
        // The wanted settings are the listing just read with the target's values laid over it, so
        // the read-back must succeed first. The outcome of the save is already in the result.
        job.save(wantedFrom(job.live().link().read(), target), walk, target.keys);
    }
    return result;
}

PortResult sendJob(const std::string& port, const std::vector<std::string>& lines,
                   const JobContext& ctx) {
    PortResult result;
    Job job(port, ctx, result);
    if (!job.open()) {
        return result;
    }
    // Answers have no fixed shape: whatever comes until a short silence belongs to the line.
    const int quietMs = std::min(ctx.options.timeoutMs, 300);
    // What is left of the probe's answer (its "OK") is not the first line's.
    job.live().listen(kProbeTailMs);
    // Emplaced before the loop, so a job that stops at its first line still reports an empty list
    // instead of none.
    result.sent.emplace();
    size_t sent = 0;
    for (const std::string& text : lines) {
        // Checked between lines, so a line that was begun also gets its answer noted; stopping
        // after two of five says "2 of 5 lines sent".
        if (job.live().interrupted()) {
            job.fail(exitcode::kNotTaken, port + ": interrupted; " + std::to_string(sent) + " of " +
                                              std::to_string(lines.size()) + " lines sent");
            break;
        }
        ++sent;
        // A text as long as the bound is refused too. The lines before it have already gone out,
        // and their answers stay in the result.
        if (text.size() >= StepState::kMaxCommandLength) {
            job.fail(exitcode::kUsage, port + ": '" + text + "' is too long (39 bytes at most)");
            break;
        }
        // Empties what came in late from the line before, so it is not taken for the answer to
        // this one.
        job.live().takeLoose();
        job.live().session().sendRaw(text);
        job.live().listen(quietMs);
        noteAnswer(result, text, job.live().takeLoose());
    }
    return result;
}

PortResult rawJob(const std::string& port, const std::vector<std::string>& texts,
                  const JobContext& ctx) {
    PortResult result;
    Job job(port, ctx, result);
    // Without a probe nothing finds the speed, so it must be given or be the usual one.
    if (!job.openLine(ctx.options.baud.value_or(kBaudList[kDefaultBaudIndex].rate))) {
        return result;
    }
    LiveSession& live = job.live();
    live.link().start(walks::kTerminal); // whatever comes back is kept as lines
    const int quietMs = std::min(ctx.options.timeoutMs, 300);
    result.sent.emplace();
    for (const std::string& text : texts) {
        const bool escape = isEscapeSequence(text);
        // The sequence needs silence on both sides, so the guard of 1100 ms is held before and
        // after it, about 2.2 seconds in all, before listening for the answer starts.
        if (escape) {
            live.hold(kEscapeGuardMs);
        }
        // Tested after the leading guard, so an interrupt or a lost line during that silence still
        // keeps the text from being sent.
        if (live.interrupted() || live.lineGone()) {
            job.fail(exitcode::kNotTaken,
                     port + (live.lineGone() ? ": the line went away"
                                             : ": interrupted before '" + text + "' was sent"));
            break;
        }
        live.sendBytes(text);
        if (escape) {
            live.hold(kEscapeGuardMs);
        }
        live.listen(quietMs);
        noteAnswer(result, text, live.takeLoose());
    }
    return result;
}
