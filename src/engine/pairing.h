#pragma once
// Programming two modems as a bonded pair: what each must hold (each bonded to the other's
// address, both discoverable, the slave with the master's PIN code, the master connecting by
// itself), and the job that gets them there. The slave is programmed first; once it has taken
// its entries the master is programmed while the slave is read back; then the master is read
// back. A master already linked to the slave answers no commands but passes its listing
// request through: seen on the slave's line, that proves the bond and the roles.

#include "engine/modem_session.h"
#include "protocol/modem_settings.h"

// Sets the pair's targets into the records each side will program (names stay as they are),
// from what the two modems reported, their own addresses included.
void applyPairingTargets(ModemSettings& master, ModemSettings& slave,
                         const ModemSettings& masterRead, const ModemSettings& slaveRead);

enum class PairSide : uint8_t { Master, Slave };

// How a modem came out of the check that follows pairing.
enum class CheckResult : uint8_t {
    Pending,
    Took,       // its listing shows every setting of the pairing
    Linked,     // it passes data to the other modem: bonded and in its role
    NotTaken,   // its listing lacks some settings (see its link's notTaken())
    Unreadable, // no listing came
    NotChecked  // its side was closed after its programming: not read back
};

bool succeeded(CheckResult result);

// The job over the two sides' sessions. Whoever drives the sessions passes on what their
// observers hear; the job starts the next walks and keeps the sides' results.
class PairingJob {
public:
    PairingJob(ModemSession& master, ModemSession& slave) : master_(master), slave_(slave) {}

    // Starts with the slave; each session's wanted settings are what it is to hold.
    void start();
    bool running() const { return running_; }
    bool handedOver() const { return handedOver_; }
    CheckResult result(PairSide side) const { return results_[index(side)]; }
    // Both sides have their results.
    bool finished() const;
    bool succeeded() const;

    // From the sides' observers.
    void written(PairSide side);
    void checkAsked(PairSide side);
    void checked(PairSide side, bool listed);
    void linkSeen();
    // A side's port closed. True when the pairing goes on without it (the slave side after it
    // handed over: the master's own check ends the pairing); else the pairing is stopped.
    bool sideClosed(PairSide side);
    // Ends the pairing where it stands.
    void stop();

private:
    static size_t index(PairSide side) { return side == PairSide::Master ? 0 : 1; }
    ModemSession& session(PairSide side) { return side == PairSide::Master ? master_ : slave_; }
    void end(PairSide side, CheckResult result);

    ModemSession& master_;
    ModemSession& slave_;
    CheckResult results_[2] = {CheckResult::Pending, CheckResult::Pending};
    bool closed_[2] = {false, false};
    bool running_ = false;
    bool handedOver_ = false;
};
