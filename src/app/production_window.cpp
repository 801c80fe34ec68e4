/*
 * Drives a production run from a dialog: the operator fills in the setup, ticks ports and presses
 * Start, and the table then shows one row per port. start() checks the fields, resets the display
 * and passes a ProductionSetup to the ProductionRun, whose signals come back on this thread and
 * update rows, counters and status. showRunning() switches the controls between setting up and
 * running, and ended() switches them back. endNote_ carries the reason a run ended until that last
 * signal. The journal field shows a displayable form, while journalWhere_ keeps what was typed.
 */
#include "app/production_window.h"

#include "app/window_button.h"
#include "pages/common/port_list.h"
#include "production/journal_open.h"
#include "production/station_setup.h"
#include "ui/dialogs.h"

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr QSize kStartSize{1080, 600};
// The result is read from a step away from the bench.
constexpr double kResultScale = 1.8;
constexpr double kRowScale = 1.25;

const QString kProfileFilter = QStringLiteral("Vantorell Configuration (*.vtl);;All Files (*)");
const QString kUnitsFilter = QStringLiteral("Units Table (*.csv);;All Files (*)");
const QString kJournalFilter = QStringLiteral("Journal (*.journal);;All Files (*)");

// The description serves as tooltip and as accessible description, so mouse and screen reader
// users get the same help.
QLineEdit* field(QWidget* parent, const QString& name, const QString& accessibleName,
                 const QString& description) {
    auto* made = new QLineEdit(parent);
    made->setObjectName(name);
    made->setAccessibleName(accessibleName);
    made->setAccessibleDescription(description);
    made->setToolTip(description);
    return made;
}

QFont scaled(QFont font, double scale, bool bold) {
    // Needs a font sized in points, as pointSizeF() is -1 for one sized in pixels. A 10 point font
    // scaled by 1.25 becomes 12.5.
    font.setPointSizeF(font.pointSizeF() * scale);
    font.setBold(bold);
    return font;
}

// Green PASS, red FAIL, amber SKIP; the word is there too, for who cannot tell the colours.
QColor verdictColour(ProductionUnit::Verdict verdict) {
    switch (verdict) {
    case ProductionUnit::Pass: return {0x1b, 0x7a, 0x2e};
    case ProductionUnit::Fail: return {0xb3, 0x1b, 0x1b};
    case ProductionUnit::Skip: return {0x8a, 0x5a, 0x00};
    }
    return Qt::black;
}

const char* verdictWord(ProductionUnit::Verdict verdict) {
    // Indexed by the enumeration's value, so the words must stay in the order Pass, Fail, Skip.
    static constexpr const char* kWords[] = {"PASS", "FAIL", "SKIP"};
    return kWords[verdict];
}

// "writing pin" -> "Writing pin".
QString sentence(QString text) {
    if (!text.isEmpty()) {
        text[0] = text[0].toUpper();
    }
    return text;
}

// The accessible name is set with the text each time, so a screen reader does not read an old
// count.
void setCount(QLabel* label, const QString& text) {
    label->setText(text);
    label->setAccessibleName(text);
}

} // namespace

ProductionWindow::ProductionWindow(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      run_(new ProductionRun(this)) {
    setObjectName(QStringLiteral("productionWindow"));
    setWindowTitle(tr("Production"));
    setModal(false);
    // The controls come first: refreshPorts() fills ports_, and the slots made in connectRun()
    // write to the table and labels.
    createControls();
    resize(kStartSize);
    refreshPorts();
    connectRun();
}

// What the station's ports do, shown as it comes.
void ProductionWindow::connectRun() {
    connect(run_, &ProductionRun::started, this, [this](const QString& journal) {
        journalShown_->setText(tr("Journal: %1").arg(journal));
        say(tr("Running: plug a modem into a ticked port"));
    });
    connect(run_, &ProductionRun::startFailed, this, [this](const QString& why) {
        // Set before anything is shown, because ended() follows a failed start too and would
        // otherwise put "Stopped" over the reason.
        endNote_ = why;
        say(why);
        dialogs::showMessage(why, this, {}, dialogs::Icon::Error);
    });
    connect(run_, &ProductionRun::waiting, this,
            [this](const QString& port) { setState(port, tr("Waiting for a modem")); });
    connect(run_, &ProductionRun::cannotOpen, this,
            [this](const QString& port, const QString& why) {
                setState(port, tr("Cannot be opened: %1").arg(why));
            });
    connect(run_, &ProductionRun::working, this, [this](const QString& port, const QString& state) {
        // Compared with the run's own untranslated word; only the text put in the table is
        // altered, by sentence().
        if (state == QLatin1String("reading")) {
            // A new modem: the last one's result goes.
            for (int column : {kResultColumn, kDetailsColumn}) {
                // A fresh item drops the old colour, font and tooltip along with the text. The
                // table deletes the item it replaces.
                rows_->setItem(rowOf(port), column, new QTableWidgetItem);
            }
        }
        setState(port, sentence(state));
    });
    connect(run_, &ProductionRun::finished, this, &ProductionWindow::showUnit);
    connect(run_, &ProductionRun::counted, this, &ProductionWindow::showCounts);
    connect(run_, &ProductionRun::noUnitsLeft, this, [this] {
        endNote_ = tr("No units left in the journal: the run is complete");
        say(endNote_);
    });
    connect(run_, &ProductionRun::ended, this, [this] {
        showRunning(false);
        // Each name comes from an existing row, so setState() finds that row again and adds none
        // while the loop runs.
        for (int row = 0; row < rows_->rowCount(); ++row) {
            setState(rows_->item(row, kPortColumn)->text(), tr("Stopped"));
        }
        // Why it ended stays in view.
        say(endNote_.isEmpty() ? tr("Stopped") : endNote_);
    });
}

ProductionWindow::~ProductionWindow() {
    // Done here, while the child widgets still exist, because stopping a live run emits ended()
    // and its slot writes to the table, the buttons and the status line.
    run_->stopAndWait();
}

// Creates the widgets and then arranges them. The setup fields and the counters are only made when
// the main layout asks for them, so whatever uses those members has to come after the layout is
// filled.
void ProductionWindow::createControls() {
    ports_ = new QListWidget(this);
    ports_->setObjectName(QStringLiteral("portList"));
    ports_->setAccessibleName(tr("Ports"));
    ports_->setAccessibleDescription(tr("Tick the ports to program; Space ticks the port"));
    ports_->setMaximumWidth(280);
    auto* portsLabel = new QLabel(tr("&Ports:"), this);
    portsLabel->setBuddy(ports_);

    createRows();
    auto* rowsLabel = new QLabel(tr("&Results:"), this);
    rowsLabel->setBuddy(rows_);

    start_ = windowButton(this, tr("&Start"), QStringLiteral("startButton"), tr("Start"));
    stop_ = windowButton(this, tr("S&top"), QStringLiteral("stopButton"), tr("Stop"));
    close_ = windowButton(this, tr("&Close"), QStringLiteral("closeButton"), tr("Close"));
    start_->setAccessibleDescription(tr("Programs every modem plugged into a ticked port"));
    stop_->setAccessibleDescription(
        tr("Stops at once: a unit not yet written goes back to the journal, one being "
           "written is recorded as failed"));
    connect(start_, &QPushButton::clicked, this, &ProductionWindow::start);
    connect(stop_, &QPushButton::clicked, this, &ProductionWindow::stop);
    connect(close_, &QPushButton::clicked, this, &QDialog::close);

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("status"));
    status_->setAccessibleName(tr("Status"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* lists = new QGridLayout;
    lists->addWidget(portsLabel, 0, 0);
    lists->addWidget(rowsLabel, 0, 1);
    lists->addWidget(ports_, 1, 0);
    lists->addWidget(rows_, 1, 1);
    lists->setColumnStretch(1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    // Only the status label has stretch in this row, so the buttons keep their width at the right.
    for (QPushButton* b : {start_, stop_, close_}) {
        bottom->addWidget(b);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(createSetup());
    layout->addLayout(lists, 1);
    layout->addWidget(createCounters());
    layout->addLayout(bottom);

    // Needs every field and button to exist, as showRunning() does; createSetup() has made the
    // last of them by now.
    setTabOrders();
    showRunning(false);
    say(tr("Choose a base profile, a units table or a journal, tick the ports, then Start"));
    profile_->setFocus();
}

// Large type, one row per port; the result's cell in colour.
void ProductionWindow::createRows() {
    // The four columns are addressed through the column constants, so the header labels below must
    // stay in the same order as those.
    rows_ = new QTableWidget(0, 4, this);
    rows_->setObjectName(QStringLiteral("resultRows"));
    rows_->setAccessibleName(tr("Results"));
    rows_->setAccessibleDescription(tr("One row per port: what it does, and its last unit"));
    rows_->setHorizontalHeaderLabels({tr("Port"), tr("State"), tr("Result"), tr("Details")});
    rows_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    rows_->setSelectionBehavior(QAbstractItemView::SelectRows);
    rows_->setSelectionMode(QAbstractItemView::SingleSelection);
    rows_->setWordWrap(true);
    rows_->verticalHeader()->hide();
    // Set before the widths are measured, since the state column is sized from this font.
    rows_->setFont(scaled(font(), kRowScale, false));
    rows_->horizontalHeader()->setSectionResizeMode(kDetailsColumn, QHeaderView::Stretch);
    // Room for the usual states on one line; a longer one wraps.
    const QFontMetrics rowText(rows_->font());
    rows_->setColumnWidth(kStateColumn, rowText.horizontalAdvance(tr("Waiting for a modem")) + 16);
    // Measured in the larger bold font that showUnit() gives the result, not in the table's own
    // font.
    rows_->setColumnWidth(
        kResultColumn,
        QFontMetrics(scaled(font(), kResultScale, true)).horizontalAdvance(QStringLiteral("PASS")) +
            24);
    // Lets a row grow when a long state wraps, and lets it fit the larger result text.
    rows_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void ProductionWindow::setTabOrders() {
    // A chain in which each pair starts where the one before ended, so a control added in the
    // middle needs two pairs. It follows the reading order: setup lines, port list, results, then
    // the buttons.
    for (auto [from, to] : {std::pair<QWidget*, QWidget*>{profile_, profileBrowse_},
                            {profileBrowse_, units_},
                            {units_, unitsBrowse_},
                            {unitsBrowse_, journal_},
                            {journal_, journalBrowse_},
                            {journalBrowse_, station_},
                            {station_, ports_},
                            {ports_, rows_},
                            {rows_, start_},
                            {start_, stop_},
                            {stop_, close_}}) {
        setTabOrder(from, to);
    }
}

QWidget* ProductionWindow::createSetup() {
    auto* setup = new QWidget(this);
    auto* grid = new QGridLayout(setup);
    grid->setContentsMargins(0, 0, 0, 0);
    profile_ = field(setup, QStringLiteral("profileField"), tr("Base profile"),
                     tr("The settings file (.vtl) every modem is given"));
    units_ = field(setup, QStringLiteral("unitsField"), tr("Units table"),
                   tr("A table (.csv) of each unit's own values; leave it empty to resume the "
                      "journal"));
    journal_ = field(setup, QStringLiteral("journalField"), tr("Journal"),
                     tr("A journal file, or a postgresql:// URL shared with other stations; "
                        "empty: beside the units table. A password is hidden once typed."));
    journal_->setPlaceholderText(tr("beside the units table"));
    station_ = field(setup, QStringLiteral("stationField"), tr("Station"),
                     tr("This station's name in the journal"));
    // Preset to the machine's name, so the station is only typed when another name is wanted.
    station_->setText(QString::fromStdString(hostName()));
    // Fires on Enter or when the field loses focus, so the text stays as typed while it is being
    // edited.
    connect(journal_, &QLineEdit::editingFinished, this, &ProductionWindow::hideJournalPassword);

    profileBrowse_ = windowButton(setup, tr("Browse..."), QStringLiteral("profileBrowse"),
                                  tr("Browse for the base profile"));
    unitsBrowse_ = windowButton(setup, tr("Browse..."), QStringLiteral("unitsBrowse"),
                                tr("Browse for the units table"));
    journalBrowse_ = windowButton(setup, tr("Browse..."), QStringLiteral("journalBrowse"),
                                  tr("Browse for the journal"));
    connect(profileBrowse_, &QPushButton::clicked, this, &ProductionWindow::browseProfile);
    connect(unitsBrowse_, &QPushButton::clicked, this, &ProductionWindow::browseUnits);
    connect(journalBrowse_, &QPushButton::clicked, this, &ProductionWindow::browseJournal);

    // One entry per grid row: the label's mnemonic leads to the edit field through setBuddy(), and
    // a null browse button leaves the third column empty, as for the station.
    const struct {
        QString label;
        QLineEdit* edit;
        QPushButton* browse;
    } lines[] = {{tr("&Base profile:"), profile_, profileBrowse_},
                 {tr("&Units table:"), units_, unitsBrowse_},
                 {tr("&Journal:"), journal_, journalBrowse_},
                 {tr("Statio&n:"), station_, nullptr}};
    int row = 0;
    for (const auto& line : lines) {
        auto* label = new QLabel(line.label, setup);
        label->setBuddy(line.edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(line.edit, row, 1);
        if (line.browse != nullptr) {
            grid->addWidget(line.browse, row, 2);
        }
        ++row;
    }
    // The edit fields take the spare width; labels and browse buttons keep theirs.
    grid->setColumnStretch(1, 1);
    return setup;
}

QWidget* ProductionWindow::createCounters() {
    auto* counters = new QWidget(this);
    auto* row = new QHBoxLayout(counters);
    row->setContentsMargins(0, 0, 0, 0);
    const QFont large = scaled(font(), kRowScale, true);
    journalShown_ = new QLabel(counters);
    journalShown_->setObjectName(QStringLiteral("journalShown"));
    row->addWidget(journalShown_, 1);
    // Pairs the address of each label member with its object name, so the loop can create the
    // label and store it in the member.
    for (auto [label, name] : {std::pair{&done_, "doneCount"},
                               {&failed_, "failedCount"},
                               {&left_, "leftCount"},
                               {&setAside_, "setAsideCount"},
                               {&rate_, "ratePerHour"}}) {
        *label = new QLabel(counters);
        (*label)->setObjectName(QLatin1String(name));
        (*label)->setFont(large);
        row->addSpacing(16);
        row->addWidget(*label);
    }
    setAside_->setToolTip(tr("Units whose write began and never ended: the module that may carry "
                             "one is listed by --report; put it through again to finish it"));
    // Gives the labels their first text through the same path as a live report, which also hides
    // the "Set aside" label while its count is zero.
    showCounts({0, 0, 0, 0, 0, QStringLiteral("-")});
    return counters;
}

void ProductionWindow::refreshPorts() {
    const QSet<QString> ticked(tickedPorts().begin(), tickedPorts().end());
    ports_->clear();
    for (const ListedPort& port : listedPorts()) {
        auto* item = new QListWidgetItem(
            port.adapter.isEmpty() ? port.name : port.name + QStringLiteral("  ") + port.adapter,
            ports_);
        // The bare port name is kept apart from the visible text, which may have the adapter's
        // name after it. tickedPorts() and setPortTicked() go by this value.
        item->setData(Qt::UserRole, port.name);
        item->setData(kAdapterKeyRole, port.adapterKey);
        item->setToolTip(port.description);
        item->setData(Qt::AccessibleDescriptionRole, port.description);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked.contains(port.name) ? Qt::Checked : Qt::Unchecked);
    }
}

// A name that is not in the list changes nothing.
void ProductionWindow::setPortTicked(const QString& port, bool ticked) {
    for (int i = 0; i < ports_->count(); ++i) {
        if (ports_->item(i)->data(Qt::UserRole).toString() == port) {
            ports_->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        }
    }
}

// Gives the names in list order, which start() then uses for the order of the result rows.
QStringList ProductionWindow::tickedPorts() const {
    QStringList ticked;
    for (int i = 0; i < ports_->count(); ++i) {
        if (ports_->item(i)->checkState() == Qt::Checked) {
            ticked << ports_->item(i)->data(Qt::UserRole).toString();
        }
    }
    return ticked;
}

void ProductionWindow::browseProfile() {
    const QString path =
        dialogs::getOpenFileName(this, tr("Base Profile"), kProfileFilter, QStringLiteral(".vtl"));
    // An empty path leaves the field as it was.
    if (!path.isEmpty()) {
        profile_->setText(path);
    }
}

void ProductionWindow::browseUnits() {
    const QString path =
        dialogs::getOpenFileName(this, tr("Units Table"), kUnitsFilter, QStringLiteral(".csv"));
    if (!path.isEmpty()) {
        units_->setText(path);
    }
}

void ProductionWindow::browseJournal() {
    const QString path =
        dialogs::getOpenFileName(this, tr("Journal"), kJournalFilter, QStringLiteral(".journal"));
    if (!path.isEmpty()) {
        journal_->setText(path);
        // setText() does not emit editingFinished, so a path chosen by browsing has to be taken
        // over here.
        hideJournalPassword();
    }
}

// The field shows the journal as it may be shown; what was typed is kept for opening it.
void ProductionWindow::hideJournalPassword() {
    const std::string typed = journal_->text().toStdString();
    // Keeps a second call from losing the password. Say T was typed and the field now shows S: the
    // next call reads S, finds it equal to the shown form of T and leaves T in journalWhere_.
    // Without this return, S would be stored and later used to open the journal.
    if (typed == production::shownJournal(journalWhere_)) {
        return; // as shown: what was typed before stands
    }
    journalWhere_ = typed;
    const QString shown = QString::fromStdString(production::shownJournal(typed));
    // Left alone when nothing is hidden, so the cursor and undo history of the field survive.
    if (shown != journal_->text()) {
        journal_->setText(shown);
    }
}

// Returns the journal as typed, password included, so the result is for opening it and not for
// display. The field is read once more first, in case it changed without editingFinished.
QString ProductionWindow::journalWhere() {
    hideJournalPassword();
    return QString::fromStdString(journalWhere_);
}

// Checks the setup from top to bottom and stops at the first gap, with the focus on the control to
// fill in. The display is reset only once all checks have passed, so a refused start leaves the
// last run's results in view.
void ProductionWindow::start() {
    if (run_->running()) {
        return;
    }
    const ProductionSetup setup{profile_->text().trimmed(), units_->text().trimmed(),
                                journalWhere().trimmed(), station_->text().trimmed(),
                                tickedPorts()};
    // Returns nothing, which lets the checks below report and leave start() in one statement.
    const auto missing = [&](QWidget* where, const QString& what) {
        say(what);
        where->setFocus();
    };
    if (setup.profile.isEmpty()) {
        return missing(profile_, tr("Choose a base profile (.vtl) to give every modem"));
    }
    // One of the two is enough: a units table alone puts the journal beside it, and a journal
    // alone is resumed.
    if (setup.units.isEmpty() && setup.journal.isEmpty()) {
        return missing(units_, tr("Choose a units table (.csv) or a journal"));
    }
    if (setup.station.isEmpty()) {
        return missing(station_, tr("Give the station a name"));
    }
    if (setup.ports.isEmpty()) {
        return missing(ports_, tr("Tick the ports to program"));
    }
    // Otherwise the last run's closing note would be shown again when this one ends.
    endNote_.clear();
    rows_->setRowCount(0);
    // setState() adds a row for a port it does not know, so the emptied table is refilled here in
    // list order, before a port reports.
    for (const QString& port : setup.ports) {
        setState(port, tr("Starting"));
    }
    journalShown_->clear();
    showCounts({0, 0, 0, 0, 0, QStringLiteral("-")});
    say(tr("Opening the journal..."));
    showRunning(true);
    // The run's signals are queued to this thread, so none arrives before start() has returned. It
    // does not refuse here, as running() was checked above.
    run_->start(setup);
}

void ProductionWindow::stop() {
    if (run_->running()) {
        say(tr("Stopping..."));
        // A second press would add nothing. The button stays off until the next start; ended()
        // enables Start again.
        stop_->setEnabled(false);
        run_->stop();
    }
}

// Escape, the Close button and the title bar's close box all come through here, since QDialog
// turns a close into reject(). With a run going it blocks until every port has finished, and
// ended() has been handled by the time the dialog hides.
void ProductionWindow::reject() {
    if (run_->running()) {
        say(tr("Stopping..."));
        run_->stopAndWait();
    }
    QDialog::reject();
}

void ProductionWindow::showRunning(bool running) {
    // The run works on a copy of the setup, so edits made meanwhile would not reach it.
    for (QWidget* w :
         std::initializer_list<QWidget*>{profile_, units_, journal_, station_, profileBrowse_,
                                         unitsBrowse_, journalBrowse_, ports_}) {
        w->setEnabled(!running);
    }
    // Read before the buttons change, because disabling the focused button moves the focus
    // elsewhere.
    const bool hadFocus = start_->hasFocus() || stop_->hasFocus();
    start_->setEnabled(!running);
    stop_->setEnabled(running);
    // Keyboard users land on the button that now works: Stop once a run begins, Start once it
    // ends. Focus on another control that is still enabled, such as the results table, is left
    // alone.
    if (hadFocus || focusWidget() == nullptr || !focusWidget()->isEnabled()) {
        (running ? stop_ : start_)->setFocus();
    }
}

void ProductionWindow::say(const QString& text) {
    status_->setText(text);
    // The accessible name stays "Status"; the message goes into the description.
    status_->setAccessibleDescription(text);
}

// Finds the port's row or appends one, so it always returns a valid row and callers need not add
// ports first. A port is matched by the exact text of its first cell.
int ProductionWindow::rowOf(const QString& port) {
    for (int row = 0; row < rows_->rowCount(); ++row) {
        if (rows_->item(row, kPortColumn)->text() == port) {
            return row;
        }
    }
    const int row = rows_->rowCount();
    rows_->insertRow(row);
    auto* name = new QTableWidgetItem(port);
    // The scale of 1.0 keeps the size and only makes the name bold.
    name->setFont(scaled(rows_->font(), 1.0, true));
    rows_->setItem(row, kPortColumn, name);
    // Every cell gets an item, since item() returns null for an empty cell.
    for (int column : {kStateColumn, kResultColumn, kDetailsColumn}) {
        rows_->setItem(row, column, new QTableWidgetItem);
    }
    return row;
}

void ProductionWindow::setState(const QString& port, const QString& state) {
    const int row = rowOf(port);
    auto* item = new QTableWidgetItem(state);
    // Read out with its port, as in "COM3: Waiting for a modem", because the cell alone does not
    // say which port it belongs to.
    item->setData(Qt::AccessibleTextRole, tr("%1: %2").arg(port, state));
    rows_->setItem(row, kStateColumn, item);
}

void ProductionWindow::showUnit(const ProductionUnit& unit) {
    const int row = rowOf(unit.port);
    const QString word = QLatin1String(verdictWord(unit.verdict));
    auto* result = new QTableWidgetItem(word);
    // Scaled from the dialog's font, as in createRows(), so the word fits the width measured
    // there.
    result->setFont(scaled(font(), kResultScale, true));
    result->setTextAlignment(Qt::AlignCenter);
    result->setBackground(verdictColour(unit.verdict));
    result->setForeground(Qt::white);
    result->setData(Qt::AccessibleTextRole, tr("%1: %2").arg(unit.port, word));
    result->setData(Qt::AccessibleDescriptionRole, unit.details);
    result->setToolTip(unit.details);
    rows_->setItem(row, kResultColumn, result);
    auto* details = new QTableWidgetItem(unit.details);
    details->setToolTip(unit.details);
    if (!unit.failed.isEmpty()) {
        // The list of settings not taken replaces the description only; the cell and tooltip keep
        // the unit's details.
        details->setData(Qt::AccessibleDescriptionRole,
                         tr("Not taken: %1").arg(unit.failed.join(QStringLiteral(", "))));
    }
    rows_->setItem(row, kDetailsColumn, details);
    // Only the state cell changes with the port's next step, so the result stays in view until the
    // run reports "reading" again.
    setState(unit.port, tr("Remove the modem"));
}

// The claimed count is carried in the struct but has no label here.
void ProductionWindow::showCounts(const ProductionCounts& counts) {
    setCount(done_, tr("Done: %1").arg(counts.done));
    setCount(failed_, tr("Failed: %1").arg(counts.failed));
    setCount(left_, tr("Left: %1").arg(counts.left));
    setCount(setAside_, tr("Set aside: %1").arg(counts.setAside));
    // Shown only when there is something to act on.
    setAside_->setVisible(counts.setAside > 0);
    // A dash means there is no rate yet and gets no unit; a rate of "42" reads "Rate: 42 per
    // hour".
    setCount(rate_, counts.rate == QLatin1String("-") ? tr("Rate: -")
                                                      : tr("Rate: %1 per hour").arg(counts.rate));
}
