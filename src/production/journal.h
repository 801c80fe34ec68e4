#pragma once
// The production journal: which unit of values each modem received, from which station, and how
// it ended. Several stations may share one journal; every call is one transaction, so a crash
// or an unplugged cable leaves nothing half-written: a unit is free, claimed, done, failed or
// set aside (a write began and its station never said how it ended: a module may carry it).

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace production {

// A unit's settings: key ("name", "pin" ...) -> value as text.
using UnitValues = std::map<std::string, std::string>;
using Clock = std::chrono::sys_seconds;

struct Station {
    std::string name;
    std::string version; // of the tool that runs there
    bool operator==(const Station&) const = default;
};

// The modem on the station's port.
struct ModemAddress {
    std::string address; // its Bluetooth address, how "the same modem again" is known
    std::string port;
    std::string adapter; // the USB adapter's identity, as text
};

struct ClaimRequest {
    Clock now;
    std::chrono::seconds lease{600}; // a claim older than this may be taken by another station
    bool newUnit = false;            // the same modem gets a new unit, its old claim goes back
};

struct Claim {
    enum Outcome {
        New,         // a unit no modem had yet (or one whose lease ran out)
        Again,       // the unit this modem was given before, not yet done
        AlreadyDone, // this modem's unit is done; ask for a new unit to program it again
        NoneLeft,
    };
    Outcome outcome = NoneLeft;
    int64_t unit = 0; // numbered from 1 in the order of loading
    UnitValues values;
    Station station;
    std::string address;
    std::string port;
    // A write of this unit began under an earlier claim: some module may already carry it, so
    // giving it back sets it aside instead of freeing it.
    bool writtenBefore = false;
};

enum class Verdict { Done, Failed };

struct Counts {
    int64_t done = 0;
    int64_t failed = 0;
    int64_t left = 0;     // never claimed, or given back
    int64_t claimed = 0;  // claimed and unfinished, within its lease or not
    int64_t setAside = 0; // a write began, then its claim ran out: never given to another modem
    bool operator==(const Counts&) const = default;
};

// When a set of units was worked on: the first claim and the last result.
struct Span {
    std::optional<Clock> first;
    std::optional<Clock> last;
    bool operator==(const Span&) const = default;
};

struct StationReport {
    Station station;
    Counts counts; // left is 0 here
    Span span;
};

struct Report {
    Counts total;
    Span span;
    std::vector<StationReport> stations; // by name, then version
};

// One unit as the journal holds it.
struct UnitRecord {
    int64_t unit = 0;
    std::string state; // "free", "claimed", "done", "failed" or "abandoned" (set aside)
    UnitValues values;
    Station station;
    ModemAddress modem;
    std::optional<Clock> started;
    std::optional<Clock> ended;
    std::optional<Clock> writeBegan; // the latest write's start
    std::vector<std::string> changed;
    std::vector<std::string> failed;
};

// A journal that cannot be opened, read or written; the text says which file and what to do.
struct JournalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Journal {
public:
    virtual ~Journal() = default;
    // Once, into an empty journal.
    virtual void loadUnits(const std::vector<UnitValues>& units) = 0;
    virtual Claim claim(const Station& station, const ModemAddress& modem,
                        const ClaimRequest& request) = 0;
    // Gives an unused claim back (nothing reached the modem under it). A unit written before
    // under an earlier claim is set aside instead.
    virtual void release(const Claim& claim) = 0;
    // Recorded before the first setting is sent: from then on the unit is never given to another
    // modem. Refused, saying why, when the claim is no longer this port's.
    virtual void beginWrite(const Claim& claim, Clock now) = 0;
    // Refused, saying why, when the claim is no longer this port's (another port holds it, the
    // unit is done, or the lease ran out and it was taken or given back).
    virtual void result(const Claim& claim, Verdict verdict,
                        const std::vector<std::string>& changed,
                        const std::vector<std::string>& failed, Clock end) = 0;
    virtual Report report() = 0;
    // Runs `work`, calls of this journal, as one transaction with one synced commit. A call in
    // it that fails is undone alone; when the commit fails, none of them is recorded.
    virtual void together(const std::function<void()>& work) = 0;
    // Every unit, in the order of loading.
    virtual std::vector<UnitRecord> units() = 0;
};

// "2026-12-16T09:30:00Z"; nothing for text of another form.
std::string isoTime(Clock t);
std::optional<Clock> parseIsoTime(const std::string& text);

} // namespace production
