#pragma once
// One modem on one port of a production station: found, claimed a unit from the journal,
// programmed with the base profile and the unit's values, verified, and its result recorded.

#include "production/address_holds.h"
#include "production/journal.h"
#include "production/produce_events.h"
#include "production/shared_journal.h"
#include "station/jobs.h"

#include <functional>
#include <optional>
#include <string>

using production::SharedJournal;

struct ProduceContext {
    const JobContext& job;
    Target base; // the profile's settings
    SharedJournal& journal;
    production::Station station;
    std::chrono::seconds lease{600};
    bool newUnit = false;
    // The caller records the results with recordResults, all in one commit.
    bool recordLater = false;
    ProduceEvents* events = nullptr;           // told what each port does, when a view follows it
    production::AddressHolds* holds = nullptr; // the addresses the station's ports work on
};

struct UnitOutcome {
    enum Verdict { Pass, Fail, Skip };
    Verdict verdict = Fail;
    bool noModem = false;  // nothing answered on the port: no claim was made
    bool noneLeft = false; // the journal had no unit for it
    int exit = exitcode::kDone;
    PortResult port;
    std::optional<production::Claim> claim;
    std::string address;             // 12 hexadecimal digits, as the journal keys the modem
    std::string reason;              // why it failed or was skipped
    std::string sameAddressAs;       // the port whose modem has this one's address
    std::vector<std::string> failed; // the keys the journal has as failed
    std::optional<production::Verdict> unrecorded; // a result not yet in the journal
};

// Finds the modem on `port` and gives it a unit of its own.
UnitOutcome produceUnit(const std::string& port, const ProduceContext& pc);
// Records the results `produceUnit` left to its caller (recordLater), in one transaction.
void recordResults(std::vector<UnitOutcome>& units, const ProduceContext& pc);

// What a unit's line says after its verdict and port, as both shells show it: "unit 17
// 6AFF-B8-EE0020  name=VT-00017 pin=4821", or why it failed.
std::string unitDetails(const UnitOutcome& u);

// The journal's time for now.
production::Clock journalNow();
