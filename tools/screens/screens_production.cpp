// The production view for the screens tool: a station started on sample ports, then shown as
// it is once four modems are done, three passing and one refusing its PIN.

#include "app/production_window.h"
#include "platform/device_map.h"
#include "tools/screens/screens_shots.h"
#include "tools/screens/screens_states.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <array>

namespace {

// The result table must reach one row for each of these before the picture is taken. COM3 and COM4
// are linked when the tool starts, the ones in kAdded only while this picture is made.
constexpr std::array kPorts{"COM3", "COM4", "COM5", "COM6", "COM7"};
constexpr std::array kAdded{"COM5", "COM6", "COM7"};

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    // The temporary stream flushes into the file at the end of this statement, before the file
    // closes.
    QTextStream(&file) << text;
    return true;
}

QString unitsTable() {
    QString text = QStringLiteral("name,pin\n");
    for (int n = 1; n <= 200; ++n) {
        // The number is padded to five digits, so unit 57 becomes "VT-00057,4057", the same name
        // and PIN that showUnits gives for it.
        text += QStringLiteral("VT-%1,%2\n").arg(n, 5, 10, QLatin1Char('0')).arg(4000 + n);
    }
    return text;
}

// The machine's own ports would make the picture depend on it.
void onlySamplePorts(QListWidget* list) {
    // Goes from the end, so that taking a row out doesn't shift those still to be looked at.
    for (int i = list->count() - 1; i >= 0; --i) {
        const QString name = list->item(i)->data(Qt::UserRole).toString();
        if (std::find(kPorts.begin(), kPorts.end(), name) == kPorts.end()) {
            // takeItem gives the item up to the caller, which then has to delete it.
            delete list->takeItem(i);
        }
    }
}

// Until every port has said it cannot be opened (the sample ports are no modems), or a few
// seconds pass: what it says later would cover the units shown.
void waitForRows(QTableWidget* rows) {
    const QDeadlineTimer deadline(5000);
    const auto settled = [&] {
        for (int row = 0; row < rows->rowCount(); ++row) {
            const QTableWidgetItem* state = rows->item(row, ProductionWindow::kStateColumn);
            if (state == nullptr || !state->text().startsWith(QLatin1String("Cannot"))) {
                return false;
            }
        }
        // With no rows yet the loop above finds nothing to object to, so the count must match
        // before the table is taken as settled.
        return rows->rowCount() == static_cast<int>(kPorts.size());
    };
    while (!settled() && !deadline.hasExpired()) {
        // Events have to be handled here, or the rows would never change while this loop waits.
        // When the deadline passes, the picture is made with whatever is there.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// Emits the run's own signals with made-up results, so the window fills its rows the way it does
// for a real station.
void showUnits(ProductionRun& run) {
    const struct {
        const char* port;
        ProductionUnit::Verdict verdict;
        const char* details;
    } units[] = {
        {"COM3", ProductionUnit::Pass, "unit 57  0012-6F-00A1B2  name=VT-00057 pin=4057"},
        {"COM4", ProductionUnit::Pass, "unit 58  0012-6F-00A1C7  name=VT-00058 pin=4058"},
        {"COM5", ProductionUnit::Fail,
         "unit 59  0012-6F-00A20E  pin: the modem kept 1234 (wanted 4059)"},
        {"COM6", ProductionUnit::Pass, "unit 60  0012-6F-00A231  name=VT-00060 pin=4060"},
    };
    for (const auto& u : units) {
        ProductionUnit unit{u.verdict, QLatin1String(u.port), QLatin1String(u.details), {}};
        // Only the failing unit names a setting, the PIN its details speak of.
        if (u.verdict == ProductionUnit::Fail) {
            unit.failed << QStringLiteral("pin");
        }
        emit run.finished(unit);
    }
    // The next modem on the fifth port, half written.
    emit run.working(QStringLiteral("COM7"), QStringLiteral("reading"));
    emit run.working(QStringLiteral("COM7"), QStringLiteral("writing pin"));
    // The first three numbers add up to 200, the number of units that unitsTable writes.
    emit run.counted({57, 3, 140, 0, 0, QStringLiteral("212.6")});
}

} // namespace

// The order matters: the links must exist before the port list is refreshed, ports are ticked
// before the start, and the made-up units come after the real failures.
void saveProduction(Shots& shots) {
    // Declared before the window, so the files it is pointed at outlast it.
    QTemporaryDir files;
    const QString ports = QString::fromStdString(device_map::ensurePortsFolder());
    for (const char* port : kAdded) {
        QFile::link(QStringLiteral("/dev/null"), QDir(ports).filePath(QLatin1String(port)));
    }
    const QString base = files.filePath(QStringLiteral("base.vtl"));
    const QString units = files.filePath(QStringLiteral("units.csv"));
    // The window is made only when both files could be written; the added links are removed below
    // either way.
    if (files.isValid() && writeFile(base, QStringLiteral("[MODEM SETTING]\r\nATR=0\r\n")) &&
        writeFile(units, unitsTable())) {
        ProductionWindow window(nullptr);
        window.findChild<QLineEdit*>(QStringLiteral("profileField"))->setText(base);
        window.findChild<QLineEdit*>(QStringLiteral("unitsField"))->setText(units);
        window.findChild<QLineEdit*>(QStringLiteral("stationField"))
            ->setText(QStringLiteral("bench-2"));
        window.refreshPorts();
        onlySamplePorts(window.findChild<QListWidget*>(QStringLiteral("portList")));
        for (const char* port : kPorts) {
            window.setPortTicked(QLatin1String(port), true);
        }
        window.show();
        window.start();
        waitForRows(window.findChild<QTableWidget*>(QStringLiteral("resultRows")));
        // Runs on the station just started, whose rows have settled, so late messages from the
        // ports don't overwrite these.
        showUnits(window.run());
        shots.save(window, QStringLiteral("production"));
    }
    // Takes away only the links added here; COM3 and COM4 stay as they were.
    for (const char* port : kAdded) {
        QFile::remove(QDir(ports).filePath(QLatin1String(port)));
    }
}
