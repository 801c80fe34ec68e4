/*
 * Chooses the path of a run's journal, builds the list of units and fills or resumes the journal
 * with that list. unitsOf runs before loadOrResume, which takes its result: an empty list means
 * resuming what the journal already holds. Refusals reach the caller as ProduceError, while a
 * JournalError from a load that truly failed passes through unchanged.
 */
#include "production/station_setup.h"

#include "platform/host.h"
#include "production/units_table.h"

#include <filesystem>
#include <variant>

using production::JournalError;

std::string journalPlace(const std::string& units, const std::string& journal) {
    if (!journal.empty()) {
        return journal;
    }
    const std::string place = std::filesystem::path(units).replace_extension(".journal").string();
    // A table named run.journal would give its own path back, and journal and table would then
    // share one file.
    if (place == units) {
        throw ProduceError{"--units " + units +
                           ": the table's own name ends in .journal; name the journal with "
                           "--journal"};
    }
    return place;
}

int64_t heldUnits(const production::Counts& c) {
    return c.done + c.failed + c.left + c.claimed + c.setAside;
}

std::string hostName() {
    const std::string name = machineName();
    return name.empty() ? "station" : name;
}

std::vector<UnitSettings> unitsOf(const UnitsRequest& request) {
    std::optional<UnitsTable> table;
    if (!request.table.empty()) {
        auto read = readUnits(request.table);
        if (auto* e = std::get_if<UnitsError>(&read)) {
            throw ProduceError{e->text + "; nothing was loaded"};
        }
        table = std::move(std::get<UnitsTable>(read));
    } else if (!request.count) {
        return {};
    }
    // A table decides the number of units by its rows; without one, an explicit count of 0 gives
    // an empty list too.
    auto made = makeUnits(table ? &*table : nullptr, request.count.value_or(0), request.recipe);
    if (auto* e = std::get_if<std::string>(&made)) {
        throw ProduceError{*e + "; nothing was loaded"};
    }
    return std::get<std::vector<UnitSettings>>(made);
}

size_t loadOrResume(production::Journal& journal, const std::string& shown,
                    const std::vector<UnitSettings>& units) {
    int64_t held = heldUnits(journal.report().total);
    if (held == 0 && units.empty()) {
        throw ProduceError{shown +
                           " holds no units: give --units UNITS.csv (or --count N) to load them"};
    }
    if (held == 0) {
        try {
            journal.loadUnits(units);
            return units.size();
        } catch (const JournalError&) {
            // Another station loaded it first: the same run if the numbers agree.
            held = heldUnits(journal.report().total);
            // Still empty: no other station filled it, so the load's own error goes on to the
            // caller.
            if (held == 0) {
                throw;
            }
        }
    }
    // Only the numbers are compared: 500 units given for a journal of 500 resume it, 480 are
    // refused.
    if (!units.empty() && static_cast<int64_t>(units.size()) != held) {
        throw ProduceError{shown + " holds " + std::to_string(held) + " units where " +
                           std::to_string(units.size()) +
                           " are given: a journal belongs to one run (give a new --journal for a "
                           "new run, or leave --units/--count out to resume this one)"};
    }
    return 0;
}
