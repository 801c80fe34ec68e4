#pragma once
// A production station run from the window: the command line's operator loop on worker
// threads (one per port, blocking, reply-driven), with what each port does brought to the
// window's thread as signals. Stopping is the command line's Ctrl-C: a claim not yet written
// goes back to the journal, a write that began is recorded as failed.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <thread>

struct ProductionSetup {
    QString profile; // the base profile (.vtl)
    QString units;   // a units table (.csv); empty resumes the journal
    QString journal; // a file or a server URL; empty: beside the units table
    QString station;
    QStringList ports;
};

// A unit's result as a row shows it.
struct ProductionUnit {
    enum Verdict { Pass, Fail, Skip };
    Verdict verdict = Fail;
    QString port;
    QString details;    // "unit 3  0012-6F-00A1B2  name=VT-3 pin=1003", or why it failed
    QStringList failed; // the settings the modem did not take
};

struct ProductionCounts {
    qint64 done = 0;
    qint64 failed = 0;
    qint64 left = 0;
    qint64 claimed = 0;
    qint64 setAside = 0; // a write began and never ended: the module may carry the unit
    QString rate;        // units per hour, as the journal's report gives it ("-": too early to say)
};

class ProductionRun : public QObject {
    Q_OBJECT
public:
    explicit ProductionRun(QObject* parent = nullptr);
    // Stops and waits.
    ~ProductionRun() override;
    ProductionRun(const ProductionRun&) = delete;
    ProductionRun& operator=(const ProductionRun&) = delete;

    // False when a run is still going.
    bool start(const ProductionSetup& setup);
    // Returns at once; ended() follows once every port has finished its modem.
    void stop();
    // Stops and returns once every port has finished.
    void stopAndWait();
    bool running() const { return running_; }

signals:
    // The journal opened and loaded (or resumed); `journal` as it may be shown.
    void started(const QString& journal);
    void startFailed(const QString& why);
    void waiting(const QString& port);
    void cannotOpen(const QString& port, const QString& why);
    // "reading", "writing <setting>", "verifying".
    void working(const QString& port, const QString& state);
    void finished(const ProductionUnit& unit);
    void counted(const ProductionCounts& counts);
    void noUnitsLeft();
    void ended();

private:
    class Events;
    void work(const ProductionSetup& setup);
    void join();
    // Runs `f` on the window's thread; dropped if this run is gone by then.
    template <class F>
    void post(F f);

    std::thread worker_;
    std::atomic<bool> interrupted_{false};
    std::atomic<int> generation_{0};
    bool running_ = false;
};
