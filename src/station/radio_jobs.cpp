// Jobs with another device on the air: the modem searches, connects to one, or two modems are
// programmed as a pair.

#include "station/jobs.h"

#include "engine/codes.h"
#include "engine/inquiry_line.h"
#include "engine/pairing.h"
#include "engine/reply_parsers.h"
#include "protocol/text.h"

#include <algorithm>
#include <cstdio>
#include <thread>

PortResult searchJob(const std::string& port, const JobContext& ctx) {
    PortResult result;
    Job job(port, ctx, result);
    // The job reports into result, so an early return hands back the error it noted. The read-back
    // is tried only on a port that opened.
    if (!job.open() || !job.readBack()) {
        return result;
    }
    ModemSession& session = job.live().session();
    session.search();
    const bool ended = job.live().run(kSearchLimitMs);
    if (!ended && !job.live().lineGone()) {
        // Ctrl-C or the limit: the modem is told to stop searching before the port closes.
        session.walk(walks::kCancelSearch);
        job.live().run(kCancelLimitMs);
    }
    // Set even when no row came: an empty list means the search was started and found nothing, an
    // unset one that it never began. Rows that came before a failure are reported too.
    result.devices.emplace();
    for (const std::string& raw : job.live().searchRows()) {
        const std::string line(withoutLineEnd(raw));
        result.devices->push_back({line, toUtf8(inquiry::addressOfLine(line))});
    }
    // An interrupt also leaves ended false, so it is tested first; otherwise Ctrl-C would be
    // reported as a search that did not end.
    if (!ended && job.live().interrupted()) {
        job.fail(exitcode::kNotTaken, port + ": interrupted; the search was cancelled");
    } else if (!ended || session.failure()) {
        job.fail(exitcode::kNotTaken, port + ": the search did not end with \"Inquiry End.\"" +
                                          " (is the modem a master? try --trace)");
    }
    return result;
}

namespace {

std::string secondsText(int ms) {
    char text[16];
    // %g drops trailing zeros: 20000 gives "20" and 1500 gives "1.5". With its six significant
    // digits, any int fits the 16 bytes.
    std::snprintf(text, sizeof text, "%g", ms / 1000.0);
    return text;
}

} // namespace

PortResult connectJob(const std::string& port, const std::string& address, const JobContext& ctx) {
    PortResult result;
    Target target;
    // setValue() returns an error text, so a true result means the address was refused. This comes
    // before the job exists and the port is opened, which is why the result is filled in by hand.
    if (setValue(target, Key::Bond, address)) {
        result.port = port;
        result.exit = exitcode::kUsage;
        result.error = "connect: '" + address + "' is not an address (12 hexadecimal digits)";
        return result;
    }
    const std::wstring plain = target.values.bondAddressPlain;
    Job job(port, ctx, result);
    if (!job.open() || !job.readBack()) {
        return result;
    }
    ModemSession& session = job.live().session();
    // A copy from before any command goes out: the list of changes and the slave test below both
    // rest on the state the modem was found in.
    const ModemSettings before = session.link().read();
    bool ended = true;
    bool codesSwitched = false;
    if (isQuiet(before)) {
        // Without result codes the walk's wait for a confirmation could only time out.
        session.resultCodesOn();
        ended = job.live().run(kReadLimitMs) && !session.failure();
        // Noted only when the switch went through, so that connectChanges() is not told of a
        // change that failed. A failure here also skips the connect and ends in the error below.
        codesSwitched = ended;
    }
    if (ended) {
        session.connect(plain);
        ended = job.live().run(kConnectLimitMs) && !session.failure();
    }
    result.programmed = true;
    result.changed = connectChanges(before, plain, codesSwitched);
    if (!ended) {
        // No listing is read back after a broken sequence, so nothing tells which settings took,
        // and all the changes count as failed.
        result.failed = result.changed;
        job.fail(job.live().lineGone() ? exitcode::kNoModem : exitcode::kNotTaken,
                 port + (job.live().interrupted() ? ": interrupted" : "") +
                     ": the connect sequence did not finish");
        return result;
    }
    if (isSlave(before)) {
        job.fail(exitcode::kNotTaken,
                 port + ": the bond is set, but a slave does not connect: it waits for its " +
                     "master. Make it the master (`vantorell-cli set " + port +
                     " role=master`) and connect again");
        return result;
    }
    // Once linked the modem passes commands through to its peer: the link is the proof.
    session.awaitLink(linkWaitPlan(ctx.options));
    // The limit is the link wait plus a margin, so that the session can finish its own wait before
    // run() stops it. The return value is not needed, as linkUp() and the tests after it decide.
    job.live().run(linkWaitMs(ctx.options) + kConnectLimitMs);
    const std::string dashed = toUtf8(dashedAddress(plain));
    // Asked first, so a link that came up counts even if Ctrl-C or a lost line followed.
    if (session.linkUp()) {
        result.link = LinkSeen::Up;
        result.linkedTo = toUtf8(plain);
    } else if (job.live().interrupted()) {
        job.fail(exitcode::kNotTaken, port + ": interrupted while waiting for the link");
    } else if (job.live().lineGone()) {
        job.fail(exitcode::kNoModem, port + ": the line went away while waiting for the link");
    } else {
        // Down is reported only here, where neither an interrupt nor a lost line cut the wait
        // short; in those cases the state of the link is not known.
        result.link = LinkSeen::Down;
        job.fail(exitcode::kNotTaken,
                 port + ": no link to " + dashed + " within " +
                     secondsText(linkWaitMs(ctx.options)) +
                     " s: the modem still answers commands and says \"no link\" (is the other " +
                     "device in range, discoverable and willing to link, with the same PIN?)");
    }
    return result;
}

namespace {

// What one side's session says, passed on to the pairing job.
struct PairRelay : SessionObserver {
    PairRelay(PairingJob& pairing, PairSide pairSide) : job(pairing), side(pairSide) {}
    void written(WalkId /*walk*/) override { job.written(side); }
    void checkAsked() override { job.checkAsked(side); }
    void checked(bool listed) override { job.checked(side, listed); }
    void linkSeen() override { job.linkSeen(); }
    // A check without a listing is the check's own result (checked() follows); a lost line
    // ends the pairing.
    void failed(const SessionFailure& failure) override {
        if (failure.kind == FailureKind::LineLost || failure.kind == FailureKind::LineRefused) {
            job.stop();
        }
    }

    PairingJob& job;
    PairSide side;
};

// One side's report from how its check came out.
void reportSide(Job& job, CheckResult check, const ModemSettings& wanted,
                const std::vector<Key>& keys) {
    PortResult& result = job.result();
    switch (check) {
    case CheckResult::Took:
    case CheckResult::NotTaken: {
        // Both outcomes have a listing to go by, and verify() compares it with the wanted settings
        // key by key. The address noted earlier in the result is carried over into the new
        // settings.
        ModemSettings after = job.live().link().read();
        after.address = result.address;
        result.settings = after;
        job.verify(after, wanted, keys);
        return;
    }
    case CheckResult::Linked:
        // A linked modem passes commands to its peer: its link is the proof, not a listing.
        result.link = LinkSeen::ThroughPeer;
        return;
    case CheckResult::Unreadable:
        // Without a listing no single setting can be confirmed, so every change is reported as
        // failed.
        result.failed = result.changed;
        job.fail(exitcode::kNotTaken, result.port + ": no settings listing after programming");
        return;
    case CheckResult::Pending:
    case CheckResult::NotChecked:
        // Neither case has a check result. Only NotChecked names the other side as the cause;
        // Pending passes an empty reason.
        job.stoppedShort(keys, job.live().line().settings(),
                         check == CheckResult::NotChecked ? "the other side stopped the pairing"
                                                          : "");
        return;
    }
}

} // namespace

std::vector<PortResult> pairJob(const std::string& master, const std::string& slave,
                                const JobContext& ctx) {
    // Sized once and never grown: each job works on its own element by reference, and a
    // reallocation would leave those references dangling.
    std::vector<PortResult> results(2);
    Job masterJob(master, ctx, results[0], ListingVariant::MasterSide);
    Job slaveJob(slave, ctx, results[1]);
    bool read[2] = {false, false};
    // The two ports are opened and read at the same time, the master's in a thread and the slave's
    // in this one. Each side uses its own job and its own element of read, so these need no lock.
    std::thread masterSide([&] { read[0] = masterJob.open() && masterJob.readBack(); });
    read[1] = slaveJob.open() && slaveJob.readBack();
    // Has to come before read[0] is looked at and before the return below, since destroying a
    // thread that is still joinable ends the program.
    masterSide.join();
    if (!read[0] || !read[1]) {
        return results;
    }
    ModemSession& m = masterJob.live().session();
    ModemSession& s = slaveJob.live().session();
    applyPairingTargets(m.link().wanted(), s.link().wanted(), m.link().read(), s.link().read());
    // Copies taken after the pairing targets are applied, so that the reports at the end compare
    // with what was planned, whatever the links hold by then.
    const ModemSettings wanted[2] = {m.link().wanted(), s.link().wanted()};
    const std::vector<Key> keys[2] = {masterJob.noteChanges(wanted[0], allKeys()),
                                      slaveJob.noteChanges(wanted[1], allKeys())};
    // The slave first, then the master while the slave is read back, as the pairing page does.
    PairingJob pairing(m, s);
    PairRelay masterRelay(pairing, PairSide::Master);
    PairRelay slaveRelay(pairing, PairSide::Slave);
    // The relays take the place of the live sessions as observers, so until they are swapped back
    // neither live session receives its session's events.
    m.setObserver(&masterRelay);
    s.setObserver(&slaveRelay);
    pairing.start();
    // The two sides are written one after the other, hence twice the limit of one save. The return
    // value is not used, because each side's check result tells how it went.
    LiveSession::runTogether(
        masterJob.live(), slaveJob.live(), [&] { return !pairing.running(); }, 2 * kSaveLimitMs);
    // The loop may have ended by Ctrl-C, a lost line or the limit with the pairing still running.
    pairing.stop();
    // The relays and the pairing are destroyed before the jobs, so the sessions must not be left
    // pointing at them.
    m.setObserver(&masterJob.live());
    s.setObserver(&slaveJob.live());
    reportSide(masterJob, pairing.result(PairSide::Master), wanted[0], keys[0]);
    reportSide(slaveJob, pairing.result(PairSide::Slave), wanted[1], keys[1]);
    return results;
}
