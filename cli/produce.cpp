#include "cli/produce.h"

#include "cli/printable.h"
#include "cli/produce_lines.h"
#include "cli/produce_report.h"
#include "cli/produce_setup.h"
#include "platform/port_lookup.h"
#include "production/journal_open.h"
#include "production/produce_watch.h"
#include "production/unit_values.h"
#include "station/profile_input.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <ostream>
#include <sstream>
#include <thread>

#ifndef VANTORELL_VERSION
#define VANTORELL_VERSION "0"
#endif

namespace {

using production::JournalError;

// A watched port may be missing for now, but its name must be one that can come.
void checkPortNames(const std::vector<std::string>& ports) {
    for (const std::string& port : ports) {
        if (!device_map::comNumber(port) && !port.starts_with('/') &&
            !port.starts_with("serial:")) {
            throw ProduceError{lookUpPort(port).error};
        }
    }
}

// Every port at once; the results go in the journal together, in one synced commit, before
// any line says PASS.
// `opened` waits for the journal's opening and throws its error: then nothing is printed for the
// ports, which claimed nothing.
int programNow(const std::vector<std::string>& ports, ProduceContext pc, LinePrinter& printer,
               const std::function<void()>& opened) {
    pc.recordLater = true;
    // Held for the whole run: the results go in the journal only once every port is done.
    production::AddressHolds holds;
    pc.holds = &holds;
    std::vector<UnitOutcome> units(ports.size());
    std::vector<std::thread> threads;
    for (size_t i = 0; i < ports.size(); ++i) {
        threads.emplace_back([&, i] { units[i] = produceUnit(ports[i], pc); });
    }
    for (auto& t : threads) {
        t.join();
    }
    opened();
    recordResults(units, pc);
    int code = exitcode::kDone;
    for (const UnitOutcome& u : units) {
        printer.finished(u);
        code = std::max(code, u.exit);
    }
    return code;
}

int produce(const CliOptions& o, const JobContext& ctx, std::ostream& out, std::ostream& err) {
    const std::string where = journalPlace(o);
    const std::string shown = production::shownJournal(where);
    if (o.report) {
        return reportJournal(where, o, out, err);
    }
    if (!o.journalOnShare) {
        try {
            production::refuseJournalOnShare(where);
        } catch (const JournalError& e) {
            throw ProduceError{std::string(e.what()) +
                               "; nothing was written (--journal-on-share goes on all the same, "
                               "for a journal no other station uses)"};
        }
    }
    std::optional<Target> base;
    if (!o.load) {
        auto profile = readProfile(o.profile);
        if (auto* e = std::get_if<ProfileError>(&profile)) {
            throw ProduceError{e->text + "; nothing was written"};
        }
        base = std::get<Target>(profile);
    }
    if (o.watch) {
        checkPortNames(o.args);
    }
    const std::vector<UnitSettings> units = unitsOf(o);
    const production::Station station{o.station.empty() ? hostName() : o.station,
                                      VANTORELL_VERSION};
    if (o.load || o.watch) {
        const auto journal = production::openJournal(where);
        if (o.load) {
            journal->loadUnits(units);
            out << "loaded " << units.size() << " units into " << printable(shown) << "\n";
            return exitcode::kDone;
        }
        loadOrResume(*journal, shown, units, err);
        printState(*journal, shown, err);
        SharedJournal shared(*journal);
        ProduceContext pc{ctx,      *base, shared, station, std::chrono::seconds(o.leaseSeconds),
                          o.newUnit};
        LinePrinter printer(out, o.json);
        pc.events = &printer;
        return watchPorts(o.args, pc);
    }
    // The journal is opened (a server connected to) while the ports are opened and their modems
    // found: nothing is claimed or written before it is ready.
    std::unique_ptr<production::Journal> journal;
    std::exception_ptr openError;
    std::ostringstream said; // printed once the ports are done, not amid their trace
    std::promise<production::Journal*> ready;
    SharedJournal shared(ready.get_future().share());
    // Its module is loaded before any thread starts (see loadJournalModule); its failure is
    // reported as the opening's.
    std::exception_ptr loadError;
    try {
        production::loadJournalModule(where);
    } catch (...) {
        loadError = std::current_exception();
    }
    std::thread opener([&] {
        try {
            if (loadError) {
                std::rethrow_exception(loadError);
            }
            journal = production::openJournal(where);
            loadOrResume(*journal, shown, units, said);
            printState(*journal, shown, said);
            ready.set_value(journal.get());
        } catch (...) {
            openError = std::current_exception();
            ready.set_exception(std::make_exception_ptr(
                JournalError(shown + ": not opened; nothing was claimed or written")));
        }
    });
    ProduceContext pc{ctx, *base, shared, station, std::chrono::seconds(o.leaseSeconds), o.newUnit};
    LinePrinter printer(out, o.json);
    const int code = programNow(o.args, pc, printer, [&] {
        opener.join();
        err << said.str();
        if (openError) {
            std::rethrow_exception(openError);
        }
    });
    return code;
}

} // namespace

int produceCommand(const CliOptions& o, const JobContext& ctx, std::ostream& out,
                   std::ostream& err) {
    try {
        return produce(o, ctx, out, err);
    } catch (const ProduceError& e) {
        printError(err, e.text);
        return exitcode::kUsage;
    } catch (const JournalError& e) {
        printError(err, e.what());
        return exitcode::kUsage;
    }
}
