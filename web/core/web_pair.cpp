/*
 * Runs one pairing over two ports and reports its outcome to both. The constructor checks the
 * ports, works out the wanted settings from what was last read and starts the job, which hears of
 * finished writes through the relays. check() ends the pairing once the job no longer runs, while
 * stop(), portGone() and the destructor can end it early. Each of these tests finished_ before it
 * reports, so a pairing is reported once.
 */
#include "web/core/web_pair.h"

#include "station/job_rules.h"
#include "web/core/json.h"
#include "web/core/web_port.h"

namespace {

// The place of a side in wanted_ and changes_; relays_ is filled in the same order.
size_t index(PairSide side) {
    return side == PairSide::Master ? 0 : 1;
}

} // namespace

WebPair::WebPair(WebPort& master, WebPort& slave)
    : master_(&master), slave_(&slave),
      job_(master.session(), slave.session()), relays_{{*this, PairSide::Master},
                                                       {*this, PairSide::Slave}} {
    const bool ready =
        &master != &slave && master.hasRead() && slave.hasRead() && !master.busy() && !slave.busy();
    if (!ready) {
        finished_ = true;
        const std::string why = &master == &slave
                                    ? "The master and the slave must be two modems."
                                    : "Connect to both modems first, and let what they do end.";
        for (WebPort* p : {&master, &slave}) {
            // A refused pairing has not joined the ports, so its end goes out as a plain event and
            // not through leavePair().
            p->addEvent(json::Object()
                            .add("e", "done")
                            .add("job", "pair")
                            .add("ok", false)
                            .add("error", why)
                            .raw("result", "{}")
                            .text());
            // One modem given as both sides gets the event once, not twice.
            if (&master == &slave) {
                break;
            }
        }
        master_ = slave_ = nullptr;
        return;
    }
    master.joinPair(this);
    slave.joinPair(this);
    ModemSession& m = master.session();
    ModemSession& s = slave.session();
    // The master side reads its listing as the pairing page does.
    m.link().setVariant(ListingVariant::MasterSide);
    // The pairing targets are worked out from what both links have read, so the last listings are
    // put in place first.
    m.link().read() = master.lastRead();
    s.link().read() = slave.lastRead();
    applyPairingTargets(m.link().wanted(), s.link().wanted(), m.link().read(), s.link().read());
    // Kept for report(), which compares the listing read afterwards with them. The changes are the
    // keys in which the last listing differs from the wanted settings.
    wanted_[0] = m.link().wanted();
    wanted_[1] = s.link().wanted();
    changes_[0] = differingKeys(master.lastRead(), wanted_[0], allKeys());
    changes_[1] = differingKeys(slave.lastRead(), wanted_[1], allKeys());
    // The relays are in place before the job starts, so that its first write is not missed.
    m.setObserver(&relays_[0]);
    s.setObserver(&relays_[1]);
    job_.start();
    m.advance();
    s.advance();
}

WebPair::~WebPair() {
    if (!finished_) {
        // Set before the job and the ports are told, so a call coming back into this pair finds
        // the pairing already ended.
        finished_ = true;
        job_.stop();
        for (WebPort* p : {master_, slave_}) {
            if (p != nullptr) {
                p->leavePair(false, "The pairing was abandoned.", "{}");
            }
        }
    }
}

void WebPair::Relay::written(WalkId walk) {
    // The relay stands in the place of the port's own observer, so after telling the job it passes
    // the event on.
    pair.job_.written(side);
    pair.port(side).observer().written(walk);
}

void WebPair::Relay::settingSent(Field field) {
    pair.port(side).observer().settingSent(field);
}

void WebPair::Relay::failed(const SessionFailure& failure) {
    // A check without a listing is the check's own result; a lost line ends the pairing.
    if (failure.kind == FailureKind::LineLost || failure.kind == FailureKind::LineRefused) {
        // Only the job is stopped here; the report is left to check(), which acts once the job is
        // no longer running.
        pair.job_.stop();
    }
}

void WebPair::check() {
    if (!finished_ && !job_.running()) {
        finish();
    }
}

void WebPair::stop() {
    if (!finished_) {
        job_.stop();
        finish();
    }
}

void WebPair::portGone(WebPort* port) {
    // The pointer is cleared before the reports go out, so the port that is going away is skipped
    // and only the other one is told.
    if (port == master_) {
        master_ = nullptr;
    }
    if (port == slave_) {
        slave_ = nullptr;
    }
    if (!finished_) {
        job_.stop();
        finished_ = true;
        for (WebPort* p : {master_, slave_}) {
            if (p != nullptr) {
                p->leavePair(false, "The other modem's port was closed.", "{}");
            }
        }
    }
}

void WebPair::finish() {
    finished_ = true;
    job_.stop();
    // Takes back the variant the constructor set for the master, so that later listings on this
    // port are read in the standard way.
    master_->session().link().setVariant(ListingVariant::Standard);
    report(PairSide::Master);
    report(PairSide::Slave);
}

void WebPair::report(PairSide side) {
    WebPort& p = port(side);
    const size_t i = index(side);
    const std::vector<Key>& changes = changes_[i];
    json::Object result;
    result.add("side", side == PairSide::Master ? "master" : "slave")
        .add("changed", keyNames(changes));
    ModemSettings after = p.session().link().read();
    // The reported settings carry the address from the port's last read, whatever the listing
    // after the pairing holds for it.
    after.address = p.lastRead().address;
    switch (job_.result(side)) {
    case CheckResult::Took:
    case CheckResult::NotTaken: {
        // Both results take the same path: the failed keys are found by comparing the new listing
        // with the wanted settings, and success follows from that list being empty.
        const auto failed = keyNames(differingKeys(after, wanted_[i], allKeys()));
        result.add("failed", failed).raw("settings", settingsJson(after));
        p.leavePair(failed.empty(),
                    failed.empty() ? ""
                                   : "The modem did not take every setting of the pairing "
                                     "(read back).",
                    result.text());
        return;
    }
    case CheckResult::Linked:
        // A linked modem passes commands to its peer: its link is the proof, not a listing.
        result.add("failed", std::vector<std::string>{}).add("linked", true);
        p.leavePair(true, "", result.text());
        return;
    case CheckResult::Unreadable:
        // Without a listing no change can be confirmed, so all of them are named as failed.
        result.add("failed", keyNames(changes));
        p.leavePair(false, "No settings listing came after programming.", result.text());
        return;
    case CheckResult::Pending:
    case CheckResult::NotChecked: {
        // Nothing was read back, so the changes are sorted by how far the save had come. The
        // failed list stays empty, because no setting was shown to have been refused.
        const SaveSorting sorting = sortBySaveProgress(changes, p.session().progress());
        result.add("failed", std::vector<std::string>{})
            .add("confirmed", sorting.confirmed)
            .add("unconfirmed", sorting.unconfirmed)
            .add("notSent", sorting.notSent);
        p.leavePair(false,
                    job_.result(side) == CheckResult::NotChecked
                        ? "The other side stopped the pairing; nothing verified."
                        : "The pairing stopped short; nothing verified.",
                    result.text());
        return;
    }
    }
}
