// The production view: File > Production runs the command line's station on simulated modems
// (vantorell-sim on pseudo-terminals) into an SQLite journal, and shows each port's result.

#include "app/production_window.h"
#include "app/vantorell_dlg.h"
#include "production/journal_open.h"
#include "tests/sim/program_support.h"
#include "tests/support/runtime_dir.h"
#include "ui/dialogs.h"

#include "tests/support/tab_stops.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace {

class Production : public testing::Test {
protected:
    Production() {
        dialogs::setCapture(true);
        std::ofstream(base()) << "[MODEM SETTING]\r\nATR=0\r\n";
        std::ofstream(units()) << "name,pin\nVT-1,1001\nVT-2,1002\nVT-3,1003\nVT-4,1004\n"
                                  "VT-5,1005\n";
    }
    ~Production() override {
        closeAll();
        dialogs::setCapture(false);
    }

    void startSim(std::vector<std::string> args) {
        sim_.emplace(folder(), std::move(args));
        ASSERT_TRUE(sim_->running()) << sim_->errors();
    }
    std::string folder() const { return runtime_.ports().substr(0, runtime_.ports().rfind('/')); }
    std::string base() const { return folder() + "/base.vtl"; }
    std::string units() const { return folder() + "/units.csv"; }
    std::string journal() const { return folder() + "/units.journal"; }
    production::Counts counts() const { return production::openJournal(journal())->report().total; }

    ProductionWindow& window() {
        if (view_ == nullptr) {
            own_ = std::make_unique<ProductionWindow>(nullptr);
            view_ = own_.get();
            view_->show();
        }
        return *view_;
    }
    // The view as File > Production opens it.
    void openFromMainWindow() {
        main_ = std::make_unique<CVantorellDlg>();
        main_->show();
        main_->menuCommand(CVantorellDlg::kProduction)->trigger();
        view_ = main_->productionWindow();
    }
    void closeAll() {
        own_.reset();
        main_.reset();
        view_ = nullptr;
    }
    template <class T>
    T* control(const char* name) {
        return window().findChild<T*>(name);
    }
    QTableWidget* rows() { return control<QTableWidget>("resultRows"); }
    QString cell(int row, int column) {
        const QTableWidgetItem* item = rows()->item(row, column);
        return item != nullptr ? item->text() : QString();
    }
    // Fills in the setup and starts on `ports`.
    void startOn(const QStringList& ports) {
        control<QLineEdit>("profileField")->setText(QString::fromStdString(base()));
        control<QLineEdit>("unitsField")->setText(QString::fromStdString(units()));
        window().refreshPorts();
        for (const QString& port : ports) {
            window().setPortTicked(port, true);
        }
        ASSERT_EQ(window().tickedPorts(), ports);
        control<QPushButton>("startButton")->click();
        ASSERT_TRUE(window().running());
    }
    void stopAndWait() {
        control<QPushButton>("stopButton")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!window().running(), 10000);
        EXPECT_TRUE(control<QPushButton>("startButton")->isEnabled());
    }

    ScopedRuntimeDir runtime_;
    std::optional<simtest::SimProcess> sim_;
    std::unique_ptr<CVantorellDlg> main_;
    std::unique_ptr<ProductionWindow> own_;
    ProductionWindow* view_ = nullptr;
};

TEST_F(Production, ProgramsThreeModemsFromATableAndShowsThemPassing) {
    startSim({"--modems", "3", "--port", "COM81", "--port", "COM82", "--port", "COM83"});
    startOn({"COM81", "COM82", "COM83"});
    QTRY_COMPARE_WITH_TIMEOUT(rows()->rowCount(), 3, 1000);
    const auto passed = [&] {
        for (int row = 0; row < 3; ++row) {
            if (cell(row, ProductionWindow::kResultColumn) != "PASS") {
                return false;
            }
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(passed(), 20000);
    QStringList names;
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(cell(row, ProductionWindow::kPortColumn), QStringLiteral("COM8%1").arg(row + 1));
        const QString details = cell(row, ProductionWindow::kDetailsColumn);
        EXPECT_TRUE(details.contains(QRegularExpression(
            R"(^unit [1-3]  [0-9A-F]{4}-[0-9A-F]{2}-[0-9A-F]{6}  name=VT-[1-3] pin=100[1-3]$)")))
            << details.toStdString();
        names << details.section(QStringLiteral("name="), 1).left(4);
        EXPECT_EQ(cell(row, ProductionWindow::kStateColumn), "Remove the modem");
        const QTableWidgetItem* result = rows()->item(row, ProductionWindow::kResultColumn);
        EXPECT_EQ(result->data(Qt::AccessibleTextRole).toString(),
                  QStringLiteral("COM8%1: PASS").arg(row + 1));
        EXPECT_EQ(result->data(Qt::AccessibleDescriptionRole).toString(), details);
        EXPECT_GT(result->font().pointSizeF(), rows()->font().pointSizeF());
    }
    names.sort();
    EXPECT_EQ(names, (QStringList{"VT-1", "VT-2", "VT-3"}));
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>("doneCount")->text(), "Done: 3", 5000);
    EXPECT_EQ(control<QLabel>("leftCount")->text(), "Left: 2");
    EXPECT_EQ(control<QLabel>("failedCount")->text(), "Failed: 0");
    EXPECT_EQ(control<QLabel>("journalShown")->text(),
              QString::fromStdString("Journal: " + journal()));
    EXPECT_EQ(control<QLabel>("ratePerHour")->text(), "Rate: -") << "under a minute of work";
    stopAndWait();
    EXPECT_EQ(cell(0, ProductionWindow::kStateColumn), "Stopped");
    EXPECT_EQ(cell(0, ProductionWindow::kResultColumn), "PASS") << "the results stay";
    EXPECT_EQ(counts(), (production::Counts{3, 0, 2, 0}));
}

TEST_F(Production, AValueTheModemKeepsFailsTheUnitNamingTheSetting) {
    startSim({"--port", "COM81", "--fault", "ignore-P"});
    QStringList states;
    QObject::connect(&window().run(), &ProductionRun::working,
                     [&](const QString&, const QString& state) { states << state; });
    startOn({"COM81"});
    QTRY_COMPARE_WITH_TIMEOUT(cell(0, ProductionWindow::kResultColumn), "FAIL", 20000);
    const QString details = cell(0, ProductionWindow::kDetailsColumn);
    EXPECT_TRUE(details.startsWith("unit 1  ")) << details.toStdString();
    EXPECT_TRUE(details.endsWith("  pin: the modem kept 5827 (wanted 1001)"))
        << details.toStdString();
    EXPECT_EQ(rows()
                  ->item(0, ProductionWindow::kDetailsColumn)
                  ->data(Qt::AccessibleDescriptionRole)
                  .toString(),
              "Not taken: pin");
    // What the row said on the way, from the engine's own steps.
    EXPECT_EQ(states.join(" / ").toStdString(),
              "reading / writing name / writing pin / writing role / writing result_codes / "
              "verifying");
    QTRY_COMPARE_WITH_TIMEOUT(control<QLabel>("failedCount")->text(), "Failed: 1", 5000);
    stopAndWait();
    EXPECT_EQ(counts(), (production::Counts{0, 1, 4, 0}));
}

// Stopped with a unit claimed (with Stop, by closing the view with Escape, or by closing the
// main window): the journal holds it claimed by nobody.
TEST_F(Production, StoppingWithAUnitClaimedLeavesNoneClaimed) {
    enum Way { StopButton, Escape, MainWindowCloses };
    for (const Way way : {StopButton, Escape, MainWindowCloses}) {
        SCOPED_TRACE(way);
        std::filesystem::remove(journal());
        startSim({"--port", "COM81", "--latency", "40"});
        if (way == MainWindowCloses) {
            openFromMainWindow();
        }
        startOn({"COM81"});
        ASSERT_TRUE(simtest::eventually(
            [&] {
                QCoreApplication::processEvents();
                return std::filesystem::exists(journal()) && counts().claimed == 1;
            },
            std::chrono::seconds(20)))
            << control<QLabel>("status")->text().toStdString();
        if (way == StopButton) {
            stopAndWait();
        } else if (way == Escape) {
            QTest::keyClick(rows(), Qt::Key_Escape);
            EXPECT_FALSE(window().running());
            EXPECT_FALSE(window().isVisible());
        } else {
            main_.reset();
        }
        const production::Counts c = counts();
        EXPECT_EQ(c.claimed, 0);
        EXPECT_EQ(c.done, 0);
        EXPECT_EQ(c.left + c.failed, 5);
        closeAll();
        sim_.reset();
    }
}

TEST_F(Production, SaysWhatIsMissingBeforeStarting) {
    control<QPushButton>("startButton")->click();
    EXPECT_FALSE(window().running());
    EXPECT_EQ(control<QLabel>("status")->text(),
              "Choose a base profile (.vtl) to give every modem");
    EXPECT_EQ(window().focusWidget(), control<QLineEdit>("profileField"));
    control<QLineEdit>("profileField")->setText(QString::fromStdString(base()));
    control<QPushButton>("startButton")->click();
    EXPECT_EQ(control<QLabel>("status")->text(), "Choose a units table (.csv) or a journal");
    control<QLineEdit>("unitsField")->setText(QString::fromStdString(units()));
    control<QPushButton>("startButton")->click();
    EXPECT_EQ(control<QLabel>("status")->text(), "Tick the ports to program");
    EXPECT_EQ(window().focusWidget(), control<QListWidget>("portList"));
    EXPECT_FALSE(window().running());
}

// A station that cannot start says why, and has written nothing.
TEST_F(Production, AStationThatCannotStartSaysWhy) {
    std::ofstream(units()) << "name,pin\nVT-1,1001\nVT,2,1002\n";
    runtime_.link("COM7", "/dev/null");
    startOn({"COM7"});
    QTRY_VERIFY_WITH_TIMEOUT(!window().running(), 10000);
    const std::string said = control<QLabel>("status")->text().toStdString();
    EXPECT_TRUE(said.ends_with("units.csv: line 3: 3 fields where the header names 2; nothing "
                               "was loaded"))
        << said;
    const auto boxes = dialogs::takeMessages();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text.toStdString(), said);
    EXPECT_FALSE(std::filesystem::exists(journal()));
    EXPECT_TRUE(control<QPushButton>("startButton")->isEnabled());
}

// A server's password is kept for opening the journal but never shown.
TEST_F(Production, AJournalUrlIsShownWithoutItsPassword) {
    QLineEdit* field = control<QLineEdit>("journalField");
    const QString url = "postgresql://station:s3cret@db.example/run7";
    field->setText(url);
    emit field->editingFinished();
    EXPECT_EQ(field->text(), "postgresql://station:***@db.example/run7");
    EXPECT_EQ(window().journalWhere(), url);
    field->setText("/tmp/other.journal");
    EXPECT_EQ(window().journalWhere(), "/tmp/other.journal");
}

TEST_F(Production, FileMenuOpensOneWindowUsableFromTheKeyboard) {
    runtime_.link("COM7", "/dev/null");
    CVantorellDlg main;
    const QList<QAction*> file = main.findChild<QMenuBar*>()->actions().first()->menu()->actions();
    ASSERT_GE(file.size(), 2);
    EXPECT_EQ(file[file.size() - 2], main.menuCommand(CVantorellDlg::kProduction));
    EXPECT_EQ(file[file.size() - 2]->text(), "&Production...");
    main.show();
    main.menuCommand(CVantorellDlg::kProduction)->trigger();
    ProductionWindow* production = main.productionWindow();
    ASSERT_NE(production, nullptr);
    EXPECT_TRUE(production->isWindow());
    EXPECT_FALSE(production->isModal());
    EXPECT_GE(production->x(), main.frameGeometry().left());
    production->close();
    main.menuCommand(CVantorellDlg::kProduction)->trigger();
    EXPECT_EQ(main.productionWindow(), production) << "one instance, shown again";
    EXPECT_TRUE(production->isVisible());
    // Space ticks the current port.
    auto* ports = production->findChild<QListWidget*>("portList");
    const QList<QListWidgetItem*> com7 = ports->findItems("COM7", Qt::MatchStartsWith);
    ASSERT_EQ(com7.size(), 1);
    ports->setCurrentItem(com7.front());
    QTest::keyClick(ports, Qt::Key_Space);
    EXPECT_EQ(production->tickedPorts(), QStringList{"COM7"});

    const char* order[] = {"profileField", "profileBrowse", "unitsField",   "unitsBrowse",
                           "journalField", "journalBrowse", "stationField", "portList",
                           "resultRows",   "startButton",   "closeButton",  "profileField"};
    for (size_t i = 0; i + 1 < std::size(order); ++i) {
        auto* from = production->findChild<QWidget*>(order[i]);
        ASSERT_NE(from, nullptr) << order[i];
        EXPECT_FALSE(from->accessibleName().isEmpty()) << order[i];
        EXPECT_EQ(nextTabStop(from)->objectName().toStdString(), order[i + 1]);
    }
    EXPECT_FALSE(production->findChild<QLineEdit*>("stationField")->text().isEmpty());
    for (const char* name : {"startButton", "stopButton", "closeButton"}) {
        EXPECT_TRUE(production->findChild<QPushButton*>(name)->text().contains('&')) << name;
    }
    // Each field's label has an accelerator that leads to it.
    for (QLabel* label : production->findChildren<QLabel*>()) {
        if (label->buddy() != nullptr) {
            EXPECT_TRUE(label->text().contains('&')) << label->text().toStdString();
        }
    }
    QTest::keyClick(production->findChild<QWidget*>("portList"), Qt::Key_Escape);
    EXPECT_FALSE(production->isVisible());
}

} // namespace
