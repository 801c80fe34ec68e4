/*
 * Runs the production loop on a worker thread and reports it as Qt signals on the window's thread.
 * start() launches work(), which reads the inputs, opens the journal and hands over to
 * watchPorts(); the Events object turns each callback into a queued call through post(). The
 * atomic interrupted_ flag asks the loop to stop, and generation_ tells one run's calls from the
 * next. A run ends in join(), on the window's thread, which emits ended().
 */
#include "app/production_run.h"

#include "production/journal_open.h"
#include "production/produce_events.h"
#include "production/produce_unit.h"
#include "production/produce_watch.h"
#include "production/report_figures.h"
#include "production/station_setup.h"
#include "station/profile_input.h"

#include <QMetaObject>

namespace {

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

ProductionUnit unitRow(const UnitOutcome& u) {
    ProductionUnit row;
    // Cast by number, so both verdict enumerations must keep the same values.
    row.verdict = static_cast<ProductionUnit::Verdict>(u.verdict);
    row.port = qs(u.port.port);
    row.details = qs(unitDetails(u));
    for (const std::string& key : u.failed) {
        row.failed << qs(key);
    }
    return row;
}

ProductionCounts countsOf(const production::Report& report) {
    const production::Counts& c = report.total;
    // Positional: the order has to follow the fields of ProductionCounts.
    return {c.done,    c.failed,   c.left,
            c.claimed, c.setAside, qs(rateText(ratePerHour(c, report.span)))};
}

Target baseProfile(const std::string& path) {
    auto profile = readProfile(path);
    if (auto* e = std::get_if<ProfileError>(&profile)) {
        throw ProduceError{e->text + "; nothing was written"};
    }
    return std::get<Target>(profile);
}

} // namespace

// Each port's thread hands what it did to the window's.
class ProductionRun::Events : public ProduceEvents {
public:
    // Each callback converts its arguments to Qt values before posting, so the queued call holds
    // its own copies and not references into the worker's data.
    explicit Events(ProductionRun& run) : run_(run) {}
    void waiting(const std::string& port) override {
        run_.post([r = &run_, p = qs(port)] { emit r->waiting(p); });
    }
    void cannotOpen(const std::string& port, const std::string& why) override {
        run_.post([r = &run_, p = qs(port), w = qs(why)] { emit r->cannotOpen(p, w); });
    }
    void working(const std::string& port, const std::string& state) override {
        run_.post([r = &run_, p = qs(port), s = qs(state)] { emit r->working(p, s); });
    }
    void finished(const UnitOutcome& unit) override {
        run_.post([r = &run_, u = unitRow(unit)] { emit r->finished(u); });
    }
    bool wantsCounts() const override { return true; }
    void counted(const production::Report& report) override {
        run_.post([r = &run_, c = countsOf(report)] { emit r->counted(c); });
    }
    void noUnitsLeft() override {
        run_.post([r = &run_] { emit r->noUnitsLeft(); });
    }

private:
    ProductionRun& run_;
};

ProductionRun::ProductionRun(QObject* parent) : QObject(parent) {}

ProductionRun::~ProductionRun() {
    // Only waits: ended() is not emitted from here. Calls still queued for this object are
    // discarded by Qt when it is destroyed.
    interrupted_ = true;
    if (worker_.joinable()) {
        worker_.join();
    }
}

// What an earlier run posted, still on its way when a new one started, is dropped.
template <class F>
void ProductionRun::post(F f) {
    // The run number is taken when posting and compared on delivery. A call from run 1 delivered
    // after start() has raised the number to 2 does nothing.
    QMetaObject::invokeMethod(
        this,
        [this, run = generation_.load(), f = std::move(f)] {
            if (run == generation_.load()) {
                f();
            }
        },
        Qt::QueuedConnection);
}

bool ProductionRun::start(const ProductionSetup& setup) {
    if (running_) {
        return false;
    }
    // Assigning to a std::thread that is still joinable would terminate the program.
    if (worker_.joinable()) {
        worker_.join();
    }
    interrupted_ = false;
    // A plain bool is enough because the worker never touches it; work() leaves that to the posted
    // join().
    running_ = true;
    ++generation_;
    // The setup is copied into the thread, as the caller's may be gone before work() reads it.
    worker_ = std::thread([this, setup] { work(setup); });
    return true;
}

void ProductionRun::stop() {
    interrupted_ = true;
}

void ProductionRun::stopAndWait() {
    interrupted_ = true;
    join();
}

void ProductionRun::join() {
    if (worker_.joinable()) {
        worker_.join();
    }
    // Makes ended() come once per run: after stopAndWait(), the join() that work() posted finds
    // running_ false and does nothing.
    if (running_) {
        running_ = false;
        emit ended();
    }
}

// The command line's watch, step for step: the journal opened and loaded or resumed, then
// every port waits for modems until stopped or no units are left.
void ProductionRun::work(const ProductionSetup& setup) {
    try {
        const std::string where =
            journalPlace(setup.units.toStdString(), setup.journal.toStdString());
        const std::string shown = production::shownJournal(where);
        // Read before the journal is opened, so an unreadable profile ends the run with the
        // journal untouched.
        const Target base = baseProfile(setup.profile.toStdString());
        const std::vector<UnitSettings> units = unitsOf({setup.units.toStdString(), {}, {}});
        production::refuseJournalOnShare(where);
        const auto journal = production::openJournal(where);
        loadOrResume(*journal, shown, units); // the window shows the counts instead
        post([this, s = qs(shown)] { emit started(s); });
        production::SharedJournal shared(*journal);
        const JobOptions options{};
        const JobContext ctx{options, {}, &interrupted_};
        Events events(*this);
        ProduceContext pc{ctx, base, shared, {setup.station.toStdString(), VANTORELL_VERSION}};
        pc.events = &events;
        std::vector<std::string> ports;
        for (const QString& port : setup.ports) {
            ports.push_back(port.toStdString());
        }
        watchPorts(ports, pc);
    } catch (const ProduceError& e) {
        post([this, why = qs(e.text)] { emit startFailed(why); });
    } catch (const std::exception& e) {
        // JournalError, or a machine out of threads or memory: said, never a silent end.
        post([this, why = qs(e.what())] { emit startFailed(why); });
    }
    // Posted last and after failures too, so startFailed() arrives before ended().
    post([this] { join(); });
}
