#include "cli/produce_setup.h"

#include "cli/printable.h"
#include "cli/units_table.h"
#include "platform/host.h"

#include <filesystem>
#include <optional>
#include <ostream>
#include <variant>

using production::JournalError;

std::string journalPlace(const CliOptions& o) {
    if (!o.journal.empty()) {
        return o.journal;
    }
    const std::string place = std::filesystem::path(o.units).replace_extension(".journal").string();
    if (place == o.units) {
        throw ProduceError{"--units " + o.units +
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

std::vector<UnitSettings> unitsOf(const CliOptions& o) {
    std::optional<UnitsTable> table;
    if (!o.units.empty()) {
        auto read = readUnits(o.units);
        if (auto* e = std::get_if<UnitsError>(&read)) {
            throw ProduceError{e->text + "; nothing was loaded"};
        }
        table = std::move(std::get<UnitsTable>(read));
    } else if (!o.count) {
        return {};
    }
    auto made = makeUnits(table ? &*table : nullptr, o.count.value_or(0),
                          {o.namePattern, o.pin == "random"});
    if (auto* e = std::get_if<std::string>(&made)) {
        throw ProduceError{*e + "; nothing was loaded"};
    }
    return std::get<std::vector<UnitSettings>>(made);
}

void loadOrResume(production::Journal& journal, const std::string& shown,
                  const std::vector<UnitSettings>& units, std::ostream& err) {
    int64_t held = heldUnits(journal.report().total);
    if (held == 0 && units.empty()) {
        throw ProduceError{shown +
                           " holds no units: give --units UNITS.csv (or --count N) to load them"};
    }
    if (held == 0) {
        try {
            journal.loadUnits(units);
            err << "loaded " << units.size() << " units into " << printable(shown) << "\n";
            return;
        } catch (const JournalError&) {
            // Another station loaded it first: the same run if the numbers agree.
            held = heldUnits(journal.report().total);
            if (held == 0) {
                throw;
            }
        }
    }
    if (!units.empty() && static_cast<int64_t>(units.size()) != held) {
        throw ProduceError{shown + " holds " + std::to_string(held) + " units where " +
                           std::to_string(units.size()) +
                           " are given: a journal belongs to one run (give a new --journal for a "
                           "new run, or leave --units/--count out to resume this one)"};
    }
}

void printState(production::Journal& journal, const std::string& shown, std::ostream& err) {
    const production::Counts c = journal.report().total;
    err << printable(shown) << ": " << heldUnits(c) << " units, " << c.done << " done, " << c.failed
        << " failed, " << c.claimed << " claimed, "
        << (c.setAside == 0 ? "" : std::to_string(c.setAside) + " set aside, ") << c.left
        << " left\n";
}
