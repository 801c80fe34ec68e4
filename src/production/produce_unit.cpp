#include "production/produce_unit.h"

#include "platform/port_identity.h"
#include "protocol/printable.h"
#include "protocol/text.h"

#include <algorithm>
#include <future>

namespace {

using production::Claim;
using production::Journal;
using production::JournalError;
using production::Verdict;

std::string joined(const std::vector<std::string>& names, const char* separator = ", ") {
    std::string out;
    for (const auto& n : names) {
        out += (out.empty() ? "" : separator) + n;
    }
    return out;
}

// The port's name is the line's own column: a job's error starts with it.
std::string withoutPort(const std::string& text, const std::string& port) {
    const std::string prefix = port + ": ";
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

void fail(UnitOutcome& u, int exit, const std::string& reason) {
    u.verdict = UnitOutcome::Fail;
    u.exit = std::max(u.exit, exit);
    u.reason = reason;
}

// A journal that refuses a result (the lease ran out and another station has the unit) makes
// the unit a failure here.
void refused(UnitOutcome& u, const JournalError& e) {
    fail(u, exitcode::kNotTaken,
         (u.reason.empty() ? "" : u.reason + "; ") +
             "the journal did not take the result: " + e.what());
}

void writeResult(Journal& j, UnitOutcome& u) {
    j.result(*u.claim, *u.unrecorded, u.port.changed, u.failed, journalNow());
    u.unrecorded.reset();
}

// The result goes in the journal whatever the modem did: now, or with the others' when the
// caller records them together.
void record(UnitOutcome& u, const ProduceContext& pc, Verdict verdict,
            const std::vector<std::string>& failed) {
    u.failed = failed;
    u.unrecorded = verdict;
    if (pc.recordLater) {
        return;
    }
    try {
        pc.journal.with([&](Journal& j) { writeResult(j, u); });
    } catch (const JournalError& e) {
        refused(u, e);
    }
}

// Why each key the modem did not take failed, with what it holds instead.
std::string keptText(const PortResult& r, const ModemSettings& wanted) {
    std::vector<std::string> parts;
    for (const std::string& name : r.failed) {
        const auto key = keyOf(name);
        if (key && r.settings) {
            parts.push_back(name + ": the modem kept " + textValue(*key, *r.settings) +
                            " (wanted " + textValue(*key, wanted) + ")");
        } else {
            parts.push_back(name + ": not taken");
        }
    }
    return joined(parts, "; ");
}

// The base profile with the unit's values over it; the key whose value is refused, if any.
std::optional<std::string> unitTarget(const Claim& claim, Target& target) {
    for (const auto& [name, value] : claim.values) {
        const auto key = keyOf(name);
        if (!key) {
            return "the journal holds '" + name + "', which is no setting; nothing was written";
        }
        if (auto why = setValue(target, *key, value)) {
            return "the journal's " + name + "='" + value + "' is not " + *why +
                   "; nothing was written";
        }
    }
    return std::nullopt;
}

// A claim on a modem that nothing was written to goes back to the journal for the next one;
// a unit written before stays set aside for the module that may carry it.
void giveBack(UnitOutcome& u, const ProduceContext& pc,
              const std::string& why = "interrupted before writing") {
    fail(u, exitcode::kNotTaken,
         why + "; unit " + std::to_string(u.claim->unit) +
             (u.claim->writtenBefore
                  ? " stays set aside for this module (a write began on it before)"
                  : " was given back"));
    try {
        pc.journal.with([&](Journal& j) {
            j.release(*u.claim);
            return 0;
        });
    } catch (const JournalError& e) {
        u.reason += std::string("; the journal did not take it back: ") + e.what();
    }
}

void programUnit(Job& job, UnitOutcome& u, const ProduceContext& pc) {
    Target target = pc.base;
    if (auto refused = unitTarget(*u.claim, target)) {
        fail(u, exitcode::kNotTaken, *refused);
        record(u, pc, Verdict::Failed, {});
        return;
    }
    if (job.live().interrupted()) {
        giveBack(u, pc);
        return;
    }
    const ModemSettings wanted = wantedFrom(job.live().link().read(), target);
    const PortResult& r = u.port;
    try {
        pc.journal.with([&](Journal& j) { j.beginWrite(*u.claim, journalNow()); });
    } catch (const JournalError& e) {
        fail(u, exitcode::kNotTaken, std::string(e.what()) + "; nothing was written");
        return;
    }
    if (job.save(wanted, walks::kSave, target.keys)) {
        u.verdict = UnitOutcome::Pass;
        record(u, pc, Verdict::Done, {});
        return;
    }
    std::vector<std::string> failed = r.failed;
    if (r.stopped == "interrupted" && r.confirmed.empty() && r.unconfirmed.empty()) {
        giveBack(u, pc);
        return;
    }
    if (!r.stopped.empty()) {
        // Whatever the modem did not confirm may or may not hold: it counts as not taken.
        failed = r.unconfirmed;
        failed.insert(failed.end(), r.notSent.begin(), r.notSent.end());
        fail(u, r.exit,
             r.stopped + " during the save; " +
                 (failed.empty() ? "every change was confirmed, none verified"
                                 : "not confirmed: " + joined(failed)));
    } else {
        fail(u, r.exit, keptText(r, wanted));
    }
    record(u, pc, Verdict::Failed, failed);
}

std::future<Claim> startClaim(const UnitOutcome& u, const ProduceContext& pc) {
    const production::ModemAddress modem{u.address, u.port.port,
                                         describeIdentity(identifyDevice(u.port.device))};
    return std::async(std::launch::async, [&pc, modem] {
        return pc.journal.with([&](Journal& j) {
            return j.claim(pc.station, modem, {journalNow(), pc.lease, pc.newUnit});
        });
    });
}

std::string plainText(const std::wstring& address) {
    return toUtf8(plainAddress(address).value_or(address));
}

// A modem whose address another port of this station is working on is left alone: it is a
// second module with the same address, and the journal would give it the other's unit.
bool sameAddress(UnitOutcome& u, const ProduceContext& pc) {
    if (pc.holds == nullptr || u.address.empty()) {
        return false;
    }
    const auto other = pc.holds->hold(u.address, u.port.port);
    if (!other) {
        return false;
    }
    u.sameAddressAs = *other;
    fail(u, exitcode::kNotTaken,
         "same address as " + *other + " (two modules cannot share one): nothing was written");
    return true;
}

// The claim is asked for as soon as the probe has the modem's address, and is written to the
// journal while the modem reads its settings back: the journal's synced commit then costs the
// unit no time.
void claimAndProgram(Job& job, UnitOutcome& u, const ProduceContext& pc) {
    const std::string& port = u.port.port;
    if (!job.open()) {
        u.noModem = true;
        fail(u, u.port.exit, withoutPort(u.port.error, port));
        return;
    }
    if (pc.events != nullptr) {
        pc.events->working(port, "reading");
    }
    u.address = plainText(u.port.address);
    if (sameAddress(u, pc)) {
        return;
    }
    std::future<Claim> claiming;
    if (!u.address.empty()) {
        claiming = startClaim(u, pc);
    }
    const bool readBack = job.readBack();
    const std::string why = readBack ? std::string()
                                     : (job.live().interrupted() ? "interrupted before writing"
                                                                 : withoutPort(u.port.error, port));
    if (!claiming.valid()) {
        if (!readBack) {
            fail(u, u.port.exit, why + "; nothing was written");
            return;
        }
        u.address = plainText(u.port.address);
        if (sameAddress(u, pc)) {
            return;
        }
        claiming = startClaim(u, pc);
    }
    try {
        u.claim = claiming.get();
    } catch (const JournalError& e) {
        fail(u, std::max<int>(u.port.exit, exitcode::kNotTaken),
             std::string("no unit claimed: ") + e.what());
        return;
    }
    if (!readBack) {
        if (u.claim->outcome == Claim::New || u.claim->outcome == Claim::Again) {
            giveBack(u, pc, why);
        } else {
            fail(u, u.port.exit, why + "; nothing was written");
        }
        u.exit = std::max(u.exit, u.port.exit);
        return;
    }
    switch (u.claim->outcome) {
    case Claim::NoneLeft:
        u.noneLeft = true;
        fail(u, exitcode::kNotTaken, "no units left in the journal; nothing was written");
        return;
    case Claim::AlreadyDone:
        u.verdict = UnitOutcome::Skip;
        u.reason = "already programmed as unit " + std::to_string(u.claim->unit) +
                   " (use --new-unit to give it a new one); nothing was written";
        return;
    case Claim::New:
    case Claim::Again: programUnit(job, u, pc); return;
    }
}

// As the modem and the other commands show it: 6AFF-B8-EE0020.
std::string shownAddress(const std::string& plain) {
    return plain.size() == 12 ? toUtf8(dashedAddress(std::wstring(plain.begin(), plain.end())))
                              : plain;
}

std::string valuesText(const production::UnitValues& values) {
    std::vector<std::string> parts;
    for (const Key key : allKeys()) {
        if (const auto v = values.find(keyName(key)); v != values.end()) {
            parts.push_back(v->first + "=" + v->second);
        }
    }
    return joined(parts, " ");
}

// A view is told what the save sends, by the settings' names as the journal has them.
void follow(Job& job, const std::string& port, ProduceEvents& events) {
    job.live().followSave({.sending =
                               [&events, port](Field field) {
                                   if (const SettingRow* row = rowOf(field)) {
                                       events.working(port, std::string("writing ") + row->cliName);
                                   }
                               },
                           .written =
                               [&events, port] {
                                   events.working(port, "verifying");
                               }});
}

} // namespace

production::Clock journalNow() {
    return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now());
}

void recordResults(std::vector<UnitOutcome>& units, const ProduceContext& pc) {
    try {
        pc.journal.with([&](Journal& j) {
            j.together([&] {
                for (UnitOutcome& u : units) {
                    if (!u.unrecorded) {
                        continue;
                    }
                    try {
                        writeResult(j, u);
                    } catch (const JournalError& e) {
                        refused(u, e);
                    }
                }
            });
        });
    } catch (const JournalError& e) {
        for (UnitOutcome& u : units) {
            if (u.unrecorded) {
                refused(u, e);
            }
        }
    }
}

UnitOutcome produceUnit(const std::string& port, const ProduceContext& pc) {
    UnitOutcome u;
    {
        Job job(port, pc.job, u.port);
        if (pc.events != nullptr) {
            follow(job, port, *pc.events);
        }
        claimAndProgram(job, u, pc);
    }
    return u;
}

std::string unitDetails(const UnitOutcome& u) {
    std::vector<std::string> parts;
    const bool hasUnit = u.claim && u.claim->outcome != Claim::NoneLeft;
    if (hasUnit) {
        parts.push_back("unit " + std::to_string(u.claim->unit));
    } else if (!u.sameAddressAs.empty()) {
        parts.emplace_back("unit -");
    }
    if (!u.address.empty()) {
        parts.push_back(shownAddress(u.address));
    }
    if (u.verdict == UnitOutcome::Pass && hasUnit) {
        const std::string values = valuesText(u.claim->values);
        parts.push_back(values.empty() ? std::string("base profile") : values);
    } else if (!u.reason.empty()) {
        parts.push_back(u.reason);
    }
    return printable(joined(parts, "  "));
}
