/*
 * Diagnoses one port: doctorPort() resolves the name, lets checkHost() look at the system's side,
 * then probeModem() opens the port and tries the modem. Replies are classified once into a list of
 * Heard, which is first shown and then searched for the verdict. Findings go out through `emit` as
 * they are made, while failed checks and other holders are kept in Hindrances to explain a refused
 * open or missing replies. The run ends with one verdict, and its exit code is what the caller
 * gets.
 */
#include "station/doctor.h"

#include "engine/reply_kind.h"
#include "platform/port_lookup.h"
#include "protocol/text.h"
#include "station/doctor_host.h"

#include <algorithm>
#include <cerrno>
#include <optional>

namespace {

// What is shown of one reply, and how many replies are shown one by one.
constexpr size_t kHexMost = 32;
constexpr size_t kMostReplyLines = 12;
// The end of an answer that came after the probe had what it needed (the "OK" after an echo).
constexpr int kTailMs = 100;

// Fixed names for the "kind" fact, apart from the wording replyKindText() gives for people. The
// "?" is reached only by a value outside the cases listed.
const char* kindName(ReplyKind kind) {
    switch (kind) {
    case ReplyKind::Silence: return "silence";
    case ReplyKind::NotText: return "not_text";
    case ReplyKind::Echo: return "echo";
    case ReplyKind::Ok: return "ok";
    case ReplyKind::EchoOk: return "echo_ok";
    case ReplyKind::Error: return "error";
    case ReplyKind::Address: return "address";
    case ReplyKind::Listing: return "listing";
    case ReplyKind::CommandLines: return "command_lines";
    case ReplyKind::OtherText: return "other_text";
    }
    return "?";
}

// Compares speed, parity and stop bits only; two lines that differ in nothing but data bits count
// as the same.
bool sameLine(const LineSettings& a, const LineSettings& b) {
    return a.baudRate == b.baudRate && a.parity == b.parity && a.stopBits == b.stopBits;
}

// Joins the rates, so 9600 and 19200 give "9600, 19200 bit/s". An empty list would leave only the
// unit, so callers make sure there is at least one rate.
std::string ratesText(const std::vector<uint32_t>& rates) {
    std::string out;
    for (const uint32_t r : rates) {
        out += (out.empty() ? "" : ", ") + std::to_string(r);
    }
    return out + " bit/s";
}

// Keeps the rates in the order they were first met, each once, though one speed may be tried with
// several framings.
void addRate(std::vector<uint32_t>& rates, uint32_t rate) {
    if (std::find(rates.begin(), rates.end(), rate) == rates.end()) {
        rates.push_back(rate);
    }
}

// The last line of a port: the cause, its fix and the command that opens the modem.
struct Verdict {
    // Says nothing about `command`: a failed verdict can carry one too, as a linked or noisy modem
    // does.
    bool ok = false;
    std::string cause;
    std::string fix;
    std::string command;
    int exit = exitcode::kNotTaken; // when not ok
};

// Sends the verdict and, if there is a command, a line of its own for it; the command is also a
// fact of the verdict, so machine-readable output finds it there.
void say(const DoctorEmit& emit, const Verdict& v) {
    emit({"verdict", v.ok ? "ok" : "fail", v.cause, v.fix,
          v.command.empty() ? std::vector<DoctorFact>{}
                            : std::vector<DoctorFact>{{"command", v.command}}});
    if (!v.command.empty()) {
        emit({"command", "info", v.command, {}, {}});
    }
}

// Each probe request and what came back, classified.
struct Heard {
    // Points into the session's own list of exchanges, so the session must outlive this and record
    // nothing more while it is in use. That is why probeModem() classifies only after its last
    // listen().
    const ProbeExchange* exchange;
    ReplyKind kind;
};

std::vector<Heard> classified(const ModemSession& session) {
    std::vector<Heard> heard;
    for (const ProbeExchange& x : session.exchanges()) {
        heard.push_back({&x, classifyReply(x.sent, x.heard)});
    }
    return heard;
}

// Shows replies with content one by one up to a limit and sums up silent requests and skipped
// speeds in one line each, so a probe over many speeds and framings stays readable.
void showReplies(const std::vector<Heard>& heard, const std::vector<ProbeSkip>& skipped,
                 const DoctorEmit& emit) {
    std::vector<uint32_t> silentRates;
    size_t silent = 0;
    size_t shown = 0;
    for (const Heard& h : heard) {
        const ProbeExchange& x = *h.exchange;
        // Silence is counted before the limit is applied and so uses up none of the lines. Four
        // silent requests, two at 9600 and two at 19200, become "silence after 4 requests at 9600,
        // 19200 bit/s".
        if (h.kind == ReplyKind::Silence) {
            ++silent;
            addRate(silentRates, x.line.baudRate);
            continue;
        }
        // Counts on past the limit, since the excess is reported below: 15 replies give 12 lines
        // and "3 more replies not shown".
        if (++shown > kMostReplyLines) {
            continue;
        }
        emit({"reply",
              "info",
              describeLine(x.line) + " " + x.sent + ": " + replyKindText(h.kind) + " [" +
                  hexBytes(x.heard, kHexMost) + "]",
              {},
              {{"line", x.line},
               {"sent", x.sent},
               {"kind", std::string(kindName(h.kind))},
               {"hex", hexBytes(x.heard, kHexMost)}}});
    }
    if (shown > kMostReplyLines) {
        emit({"reply",
              "info",
              std::to_string(shown - kMostReplyLines) + " more replies not shown",
              {},
              {}});
    }
    if (silent > 0) {
        emit({"reply",
              "info",
              "silence after " + std::to_string(silent) + " request" + (silent > 1 ? "s" : "") +
                  " at " + ratesText(silentRates),
              {},
              {{"kind", std::string("silence")}, {"count", static_cast<long long>(silent)}}});
    }
    std::vector<uint32_t> refused;
    for (const ProbeSkip& k : skipped) {
        addRate(refused, k.line.baudRate);
    }
    if (!refused.empty()) {
        emit({"reply", "info", "not tried: the port cannot take " + ratesText(refused), {}, {}});
    }
}

bool any(const std::vector<Heard>& heard, std::initializer_list<ReplyKind> kinds) {
    return std::any_of(heard.begin(), heard.end(), [&](const Heard& h) {
        return std::find(kinds.begin(), kinds.end(), h.kind) != kinds.end();
    });
}

// Follows the order of the replies, not of `kinds`: the earliest reply of any listed kind wins.
const Heard* first(const std::vector<Heard>& heard, std::initializer_list<ReplyKind> kinds) {
    for (const Heard& h : heard) {
        if (std::find(kinds.begin(), kinds.end(), h.kind) != kinds.end()) {
            return &h;
        }
    }
    return nullptr;
}

// The command is filled in although the verdict is a failure; probeModem() tells a linked modem
// from the other failures by it.
Verdict linkedVerdict(const std::string& port) {
    return {false,
            "linked to another modem: its line carries the other side's command lines, and what "
            "is sent to it goes across instead of being answered",
            linkAdvice(port), "vantorell-cli send --raw " + port + " +++"};
}

// A modem answered: what it said about itself, and whether noise came with it.
Verdict foundVerdict(const std::string& port, const ModemSession& session,
                     const std::vector<Heard>& heard, const DoctorEmit& emit) {
    // Needs session.found() to be set; probeModem() checks that before it calls.
    const ProbeFound& found = *session.found();
    bool noise = false;
    // An answer found by its echo may still be followed by an "OK", so result codes also count as
    // on when any reply on the same line shows one.
    bool codes = found.reply == ProbeReply::Ok;
    for (const Heard& h : heard) {
        // Only replies on the line where the modem was found count. Unreadable bytes are to be
        // expected at a wrong speed and say nothing about noise at the right one.
        if (sameLine(h.exchange->line, found.line)) {
            noise = noise || h.kind == ReplyKind::NotText;
            codes = codes || h.kind == ReplyKind::EchoOk || h.kind == ReplyKind::Ok;
        }
    }
    const bool echo = found.reply == ProbeReply::Echo;
    const std::string line = describeLine(found.line);
    const std::string address = toUtf8(session.link().read().address);
    const std::string state = noise ? "echo and result codes unclear (noise)"
                                    : std::string("echo ") + (echo ? "on" : "off") +
                                          ", result codes " + (codes ? "on" : "off");
    emit({"modem",
          "ok",
          "answers at " + line + ": " + state + ", address " + address,
          {},
          {{"line", found.line}, {"echo", echo}, {"result_codes", codes}, {"address", address}}});
    Verdict v{true,
              "a modem answers at " + line + " and nothing blocks it",
              {},
              reopenCommand(port, found.line)};
    // Noise turns the verdict into a failure but keeps the command, since the modem did answer at
    // this line. An echo that is off leaves the verdict ok and only adds advice.
    if (noise) {
        v.ok = false;
        v.cause = "the modem answers at " + line +
                  ", but bytes that are not text come with its answers: a noisy line";
        v.fix = "use a shorter or shielded cable and check its ground wire; at a lower speed "
                "noise does less harm (`vantorell-cli set " +
                port + " baud=9600`)";
    } else if (!echo) {
        v.fix = "its echo is off; the tool copes, and `vantorell-cli set " + port +
                " echo=on` switches it back on";
    }
    return v;
}

// Picks the cause when no modem was found. The tests run from the most telling reply to the least
// and the first match wins, so their order matters: one listing among many silent requests is
// enough for the linked verdict, and unreadable bytes outrank an ERROR or an echo heard at another
// speed.
Verdict silentVerdict(const std::string& port, const ModemSession& session,
                      const std::vector<Heard>& heard) {
    if ((session.failure() && session.failure()->kind == FailureKind::Linked) ||
        any(heard, {ReplyKind::CommandLines, ReplyKind::Listing})) {
        return linkedVerdict(port);
    }
    if (any(heard, {ReplyKind::NotText})) {
        std::vector<uint32_t> rates;
        // Names only the speeds at which unreadable bytes came, not all that were tried.
        for (const Heard& h : heard) {
            if (h.kind == ReplyKind::NotText) {
                addRate(rates, h.exchange->line.baudRate);
            }
        }
        return {false,
                "no answer, but bytes that are not text came at " + ratesText(rates) +
                    ": a modem sending at a speed or parity none of the tries used, or a noisy "
                    "line",
                "if you know the modem's line settings, name them (--baud, --parity, "
                "--stop-bits); else check the cable and its ground wire",
                {}};
    }
    if (const Heard* h = first(heard, {ReplyKind::Error})) {
        return {false,
                "the device answers ERROR to the address request at " +
                    describeLine(h->exchange->line) +
                    ": it hears the line but takes no Vantorell command",
                "check that this port is the modem's, and power-cycle the modem",
                {}};
    }
    if (const Heard* h = first(
            heard, {ReplyKind::Echo, ReplyKind::EchoOk, ReplyKind::Ok, ReplyKind::OtherText})) {
        return {false,
                "something answers at " + describeLine(h->exchange->line) + " (" +
                    replyKindText(h->kind) + "), but no modem gives its address",
                "an echo alone comes from a loopback plug or a terminal; check that this port "
                "is the modem's",
                {}};
    }
    // No exchange at all means no request went out, so this must be told apart from silence, where
    // requests were sent and nothing came back.
    if (heard.empty()) {
        return {false,
                "the port cannot take any of the speeds to try",
                "name a speed the port takes with --baud",
                {}};
    }
    // What remains when requests went out and no reply matched a case above, as when all were met
    // with silence.
    return {false,
            "no answer at any speed and framing: the wiring (TX and RX crossed? ground?), the "
            "modem's power, or a modem linked to another that passes commands through",
            "check the cable and the power; a modem linked after pair or connect: " +
                linkAdvice(port),
            {}};
}

// What the system's checks found before the open: a failed check (the open is refused for it)
// and another program that has the device open.
struct Hindrances {
    std::optional<DoctorLine> failed;
    std::optional<OtherHolder> holder;
};

// The open was refused: for the failed check if there was one, else for the holder when the
// device was busy, else for what the open itself said.
Verdict refusedVerdict(const PortResult& result, int error, const Hindrances& h) {
    Verdict v{false, "the port cannot be opened now: ", {}, {}, exitcode::kNoModem};
    if (h.failed) {
        v.cause += h.failed->text;
        v.fix = h.failed->fix;
    } else if (h.holder && error == EBUSY) {
        v.cause += "in use by " + h.holder->who;
        v.fix = "close that program, or end it: " + h.holder->end;
    } else {
        v.cause += result.cannotOpen;
    }
    return v;
}

// No modem was found while another program had the port open: it may have read the replies.
void blameHolder(Verdict& v, const std::optional<OtherHolder>& holder) {
    if (holder) {
        v.fix = holder->who +
                " has the port open too and may have read the replies: close that "
                "program, or end it (" +
                holder->end + "), and check again; else " + v.fix;
    }
}

Verdict probeModem(const std::string& port, const JobContext& ctx, const Hindrances& h,
                   const DoctorEmit& emit) {
    // The job fills this in while it works; the error texts of a refused open are read from it
    // below.
    PortResult result;
    Job job(port, ctx, result);
    if (!job.openForProbe()) {
        emit({"open", "fail", result.error, {}, {}});
        return refusedVerdict(result, job.live().line().openError(), h);
    }
    ProbePlan plan = probePlan(ctx.options, everyFraming(ctx.options));
    plan.attentionFirst = true;
    job.probe(plan, "");
    // Comes before the replies are judged: after an interrupted probe, requests never made would
    // otherwise lead to a verdict such as "no answer at any speed".
    if (job.live().interrupted()) {
        return {false, "interrupted before the modem check ended", {}, {}};
    }
    // Must come before classified(), so that late bytes are part of what is judged.
    job.live().listen(kTailMs);
    const ModemSession& session = job.live().session();
    const auto heard = classified(session);
    showReplies(heard, session.skipped(), emit);
    if (session.found()) {
        return foundVerdict(port, session, heard, emit);
    }
    Verdict v = silentVerdict(port, session, heard);
    // For a linked modem the replies did arrive, so another program cannot be the reason for the
    // failure.
    if (v.command.empty()) { // else linked: its modem answered, through the link
        blameHolder(v, h.holder);
    }
    return v;
}

// The system's checks say what may stand in the way; the verdict comes from trying the port.
} // namespace

// Returns kNoModem for an unknown port or a refused open, kDone for an ok verdict and kNotTaken
// for the other failures.
int doctorPort(const std::string& port, const JobContext& ctx, const DoctorEmit& emit) {
    const PortLookup found = lookUpPort(port);
    // Without a device there is nothing to check or open, so the verdict follows at once.
    if (found.device.empty()) {
        emit({"port", "fail", found.error, "`vantorell-cli ports` lists the ports here", {}});
        say(emit, {false, "no such port", "name one of the ports listed", {}});
        return exitcode::kNoModem;
    }
    const PortIdentity id = identifyDevice(found.device);
    const std::string adapter = describeIdentity(id);
    emit({"port",
          "ok",
          found.device + (adapter.empty() ? "" : " (" + adapter + ")"),
          {},
          {{"device", found.device}}});
    Hindrances hindrances;
    // Passes each finding on and keeps a copy of the first failed one. Access is checked before
    // the lock, so when both fail, the missing permission is given as the cause.
    hindrances.holder = checkHost(found.device, id, [&](const DoctorLine& l) {
        if (l.status == "fail" && !hindrances.failed) {
            hindrances.failed = l;
        }
        emit(l);
    });
    // The port is tried even after a failed check; that check decides the verdict only if the open
    // is really refused.
    const Verdict v = probeModem(port, ctx, hindrances, emit);
    say(emit, v);
    return v.ok ? exitcode::kDone : v.exit;
}
