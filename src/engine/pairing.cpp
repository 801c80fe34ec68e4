/*
 * Works out what two modems must hold to be bonded, then drives their two sessions through
 * programming and checking. The slave's written() starts both the master's programming and the
 * slave's own check; the master's written() starts the master's check. Outcomes pass through
 * end(), which keeps one result per side and ends the job once neither is Pending. Events arriving
 * while the job is not running leave the results alone.
 */
#include "engine/pairing.h"

#include "engine/codes.h"

void applyPairingTargets(ModemSettings& master, ModemSettings& slave,
                         const ModemSettings& masterRead, const ModemSettings& slaveRead) {
    // With equal PIN codes the slave's record keeps whatever pinCode it already held.
    if (masterRead.pinCode != slaveRead.pinCode) {
        slave.pinCode = masterRead.pinCode;
    }
    slave.bondAddress = masterRead.address;
    slave.bondAddressPlain = withoutDashes(masterRead.address);
    slave.atH = byteOf(Discoverable::Yes);
    slave.atR = byteOf(Role::Slave);
    master.bondAddress = slaveRead.address;
    master.bondAddressPlain = withoutDashes(slaveRead.address);
    master.atH = byteOf(Discoverable::Yes);
    master.atO = byteOf(AutoConnect::On);
    master.atR = byteOf(Role::Master);
}

bool succeeded(CheckResult result) {
    return result == CheckResult::Took || result == CheckResult::Linked ||
           result == CheckResult::NotChecked;
}

void PairingJob::start() {
    results_[0] = results_[1] = CheckResult::Pending;
    closed_[0] = closed_[1] = false;
    handedOver_ = false;
    // Set before save(), because written() ignores events while the job is not running.
    running_ = true;
    slave_.save(slave_.link().wanted(), walks::kProgramSlave);
}

bool PairingJob::finished() const {
    return results_[0] != CheckResult::Pending && results_[1] != CheckResult::Pending;
}

bool PairingJob::succeeded() const {
    return ::succeeded(results_[0]) && ::succeeded(results_[1]);
}

// The slave side hands over to the master side; each side's modem is then read back.
void PairingJob::written(PairSide side) {
    if (!running_) {
        return;
    }
    if (side == PairSide::Slave) {
        // From here on sideClosed() lets the slave's port close without stopping the job.
        handedOver_ = true;
        master_.save(master_.link().wanted(), walks::kProgramMaster);
    }
    session(side).check();
}

// The master's listing request is watched for on the slave side's line.
void PairingJob::checkAsked(PairSide side) {
    // A slave session still busy, say with its own check, is not given a second walk.
    if (running_ && side == PairSide::Master && !closed_[index(PairSide::Slave)] &&
        !slave_.busy()) {
        slave_.watchLink();
    }
}

void PairingJob::checked(PairSide side, bool listed) {
    // An empty notTaken() counts as Took only after a listing came.
    end(side, !listed                                   ? CheckResult::Unreadable
              : session(side).link().notTaken().empty() ? CheckResult::Took
                                                        : CheckResult::NotTaken);
}

void PairingJob::linkSeen() {
    end(PairSide::Master, CheckResult::Linked);
}

void PairingJob::end(PairSide side, CheckResult result) {
    if (!running_) {
        return;
    }
    results_[index(side)] = result;
    session(side).stop();
    // The link watch serves the master's result and ends with it; a slave still in its own check
    // runs on.
    if (side == PairSide::Master && slave_.link().running(walks::kWatchLink)) {
        slave_.stop();
    }
    if (finished()) {
        running_ = false;
    }
}

bool PairingJob::sideClosed(PairSide side) {
    closed_[index(side)] = true;
    if (!running_) {
        return false;
    }
    if (side == PairSide::Slave && handedOver_) {
        // A result already recorded stays; a Pending one becomes NotChecked, which succeeded()
        // accepts. If the master has its result too, the job ends here.
        if (results_[index(side)] == CheckResult::Pending) {
            results_[index(side)] = CheckResult::NotChecked;
        }
        running_ = !finished();
        return true;
    }
    stop();
    return false;
}

void PairingJob::stop() {
    if (!running_) {
        return;
    }
    // Cleared first, so an event raised while the sessions stop could not record a result.
    running_ = false;
    // A job waiting for its line to settle counts too: it must not start afterwards.
    for (ModemSession* s : {&master_, &slave_}) {
        if (s->busy()) {
            s->stop();
        }
    }
}
