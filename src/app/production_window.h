#pragma once
// The production view: a station programming modems from a journal of units, as
// `vantorell-cli produce --watch` does, in a window. A base profile, a units table or a journal,
// the station's name and the ports to watch; Start and Stop; a row per port with what it does
// and the last unit's result in large type; the journal's counts. One instance beside the main
// window; closing it stops the station first, giving back what was claimed and not written.

#include "app/production_run.h"

#include <QDialog>
#include <QString>
#include <string>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

class ProductionWindow : public QDialog {
    Q_OBJECT
public:
    // Columns of the rows.
    static constexpr int kPortColumn = 0;
    static constexpr int kStateColumn = 1;
    static constexpr int kResultColumn = 2;
    static constexpr int kDetailsColumn = 3;

    explicit ProductionWindow(QWidget* parent);
    ~ProductionWindow() override;

    ProductionRun& run() { return *run_; }
    bool running() const { return run_->running(); }
    // Refills the list of ports, keeping the ticks of those still there.
    void refreshPorts();
    void setPortTicked(const QString& port, bool ticked);
    QStringList tickedPorts() const;
    // The journal as typed (a server's password included); the field shows it without.
    QString journalWhere();

    void start();
    void stop();

    // Closing stops the station first and waits for its ports.
    void reject() override;

private:
    void createControls();
    void connectRun();
    void createRows();
    void setTabOrders();
    QWidget* createSetup();
    QWidget* createCounters();
    void browseProfile();
    void browseUnits();
    void browseJournal();
    void hideJournalPassword();
    void showRunning(bool running);
    void say(const QString& text);
    int rowOf(const QString& port);
    void setState(const QString& port, const QString& state);
    void showUnit(const ProductionUnit& unit);
    void showCounts(const ProductionCounts& counts);

    ProductionRun* run_;
    QLineEdit* profile_ = nullptr;
    QLineEdit* units_ = nullptr;
    QLineEdit* journal_ = nullptr;
    QLineEdit* station_ = nullptr;
    QPushButton* profileBrowse_ = nullptr;
    QPushButton* unitsBrowse_ = nullptr;
    QPushButton* journalBrowse_ = nullptr;
    QListWidget* ports_ = nullptr;
    QTableWidget* rows_ = nullptr;
    QLabel* journalShown_ = nullptr;
    QLabel* done_ = nullptr;
    QLabel* failed_ = nullptr;
    QLabel* left_ = nullptr;
    QLabel* setAside_ = nullptr; // shown once a unit is set aside
    QLabel* rate_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* start_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* close_ = nullptr;
    std::string journalWhere_; // as typed
    QString endNote_;          // why the run ended, when not stopped
};
