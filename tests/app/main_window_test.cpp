#include "tests/app/shell_fixture.h"
#include "tests/support/finish_probes.h"

#include "app/about_dlg.h"
#include "pages/common/port_settings_group.h"
#include "platform/device_watch.h"
#include "ui/bitmap_button.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTimer>

namespace {

using ::testing::ElementsAre;

TEST_F(ShellTest, StartsOnTheFirstTabWithEveryPagePlacedAndFilled) {
    showWindow();
    EXPECT_EQ(window_->windowTitle(), "Vantorell Configuration Tool");
    EXPECT_EQ(window_->frameGeometry().size(), QSize(814, 632));

    CTabControl* tabs = window_->tabControl();
    EXPECT_EQ(tabs->objectName(), "1000");
    EXPECT_EQ(tabs->geometry(), QRect(5, 1, 924, 648));
    ASSERT_EQ(tabs->itemCount(), 3);
    EXPECT_EQ(tabs->itemText(0), "Local Device Settings");
    EXPECT_EQ(tabs->itemText(1), "Device Pairing");
    EXPECT_EQ(tabs->itemText(2), "Device Connection");
    EXPECT_EQ(tabs->currentSelection(), 0);

    QWidget* pages[] = {window_->settingsPage(), window_->pairingPage(), window_->connectionPage()};
    for (QWidget* page : pages) {
        SCOPED_TRACE(page->objectName().toStdString());
        EXPECT_EQ(page->parentWidget(), tabs);
        EXPECT_EQ(page->geometry(), QRect(QPoint(0, 25), QSize(800, 549)));
    }
    EXPECT_TRUE(pages[0]->isVisible());
    EXPECT_FALSE(pages[1]->isVisible());
    EXPECT_FALSE(pages[2]->isVisible());
    for (QComboBox* list : portLists()) {
        EXPECT_EQ(ourPorts(list), (QStringList{"COM203", "COM212"}))
            << list->objectName().toStdString();
    }
}

// The start-up makes only the page it shows; another is made, with the ports present then, when
// its tab is first chosen, and only once.
TEST(MainWindowPages, APageIsMadeWhenItsTabIsFirstChosen) {
    ScopedRuntimeDir runtime;
    runtime.link("COM203", "/dev/null");
    FakePort ports[4];
    std::vector<std::string> made;
    auto probe = [] {
        return std::make_unique<AnsweringProbe>();
    };
    CVantorellDlg::PageMakers makers;
    makers.settings = [&](QWidget* tabs) {
        made.push_back("settings");
        return std::make_unique<CDeviceSetDlg>(tabs, std::make_unique<PortRef>(ports[0]), probe());
    };
    makers.pairing = [&](QWidget* tabs) {
        made.push_back("pairing");
        return std::make_unique<CDeviceParingDlg>(tabs, std::make_unique<PortRef>(ports[1]),
                                                  std::make_unique<PortRef>(ports[2]), probe());
    };
    makers.connection = [&](QWidget* tabs) {
        made.push_back("connection");
        return std::make_unique<CDeviceConnectDlg>(tabs, std::make_unique<PortRef>(ports[3]),
                                                   probe());
    };
    CVantorellDlg window(std::move(makers));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_THAT(made, ElementsAre("settings"));

    runtime.link("COM207", "/dev/full");
    window.tabControl()->setCurrentSelection(CVantorellDlg::kConnectionTab);
    window.tabControl()->setCurrentSelection(CVantorellDlg::kSettingsTab);
    window.tabControl()->setCurrentSelection(CVantorellDlg::kConnectionTab);
    EXPECT_THAT(made, ElementsAre("settings", "connection"));
    QWidget* connection = window.connectionPage();
    EXPECT_TRUE(connection->isVisible());
    EXPECT_FALSE(window.settingsPage()->isVisible());
    EXPECT_EQ(connection->geometry(), QRect(QPoint(0, 25), QSize(800, 549)));
    EXPECT_EQ(ourPorts(connection->findChild<QComboBox*>("portCombo")),
              (QStringList{"COM203", "COM207"}));

    // Asked for before its tab is chosen: made hidden, as the window shows one page at a time.
    QWidget* pairing = window.pairingPage();
    EXPECT_THAT(made, ElementsAre("settings", "connection", "pairing"));
    EXPECT_FALSE(pairing->isVisible());
    EXPECT_EQ(ourPorts(pairing->findChild<QComboBox*>("slavePortCombo")),
              (QStringList{"COM203", "COM207"}));

    window.tearDown();
    EXPECT_EQ(window.pairingPage(), nullptr);
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(ShellTest, MenuHasItsCommandsInOrder) {
    const QList<QAction*> menus = window_->findChild<QMenuBar*>()->actions();
    ASSERT_EQ(menus.size(), 3);
    auto items = [](QAction* menu) {
        QStringList texts;
        for (QAction* a : menu->menu()->actions()) {
            texts << a->objectName() + " " + a->text();
        }
        return texts;
    };
    QStringList file{"32773 Save Settings File", "32776 Load Settings File"};
#ifdef VANTORELL_PRODUCTION_VIEW
    file << "32791 &Production...";
#endif
    EXPECT_EQ(items(menus[0]), file << "32782 Exit");
    // View is our own, between the two.
    EXPECT_EQ(items(menus[1]), (QStringList{"32790 AT &Transcript"}));
    EXPECT_EQ(items(menus[2]),
              (QStringList{"32779 User Manual", "32777 Configuration Guide", "32781 About"}));
}

TEST_F(ShellTest, LeavingATabClosesItsPortBeforeTheNextPageIsShown) {
    showWindow();
    settingsPort_.open();
    window_->tabControl()->setCurrentSelection(CVantorellDlg::kPairingTab);
    EXPECT_THAT(log_, ElementsAre("close settings port", "hide settings", "show pairing"));

    log_.clear();
    masterPort_.open();
    slavePort_.open();
    window_->tabControl()->setCurrentSelection(CVantorellDlg::kConnectionTab);
    EXPECT_THAT(log_, ElementsAre("close master port", "close slave port", "hide pairing",
                                  "show connection"));

    log_.clear();
    connectionPort_.open();
    window_->tabControl()->setCurrentSelection(CVantorellDlg::kSettingsTab);
    EXPECT_THAT(log_, ElementsAre("close connection port", "hide connection", "show settings"));
    EXPECT_TRUE(window_->settingsPage()->isVisible());
    EXPECT_FALSE(window_->settingsPage()->portOpened());
}

TEST_F(ShellTest, SelectionOutsideTheTabsIsIgnored) {
    showWindow();
    settingsPort_.open();
    emit window_->tabControl()->selectionChanged(-1, 3);
    emit window_->tabControl()->selectionChanged(7, -1);
    EXPECT_TRUE(log_.empty());
    EXPECT_TRUE(settingsPort_.isOpen());
    EXPECT_TRUE(window_->settingsPage()->isVisible());
}

TEST_F(ShellTest, DeviceArrivalAndRemovalRefillEveryListInPageOrder) {
    DeviceWatch* watch = window_->findChild<DeviceWatch*>();
    ASSERT_NE(watch, nullptr);
    const auto lists = portLists();
    Log refills;
    for (QComboBox* list : lists) {
        QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, [&refills, list] {
            const std::string name = list->parentWidget()->objectName().toStdString() + "/" +
                                     list->objectName().toStdString();
            if (refills.empty() || refills.back() != name) {
                refills.push_back(name);
            }
        });
    }

    // Checked before the event loop runs, so the watch's own notice cannot interfere.
    runtime_.link("COM207", "/dev/full");
    for (unsigned other : {0x0007u, 0x8001u, 0x8003u, 0x0018u}) {
        emit watch->deviceChange(other);
    }
    EXPECT_TRUE(refills.empty());
    EXPECT_EQ(ourPorts(lists[0]), (QStringList{"COM203", "COM212"}));

    emit watch->deviceChange(DeviceWatch::kDeviceArrival);
    EXPECT_THAT(refills, ElementsAre("130/portCombo", "131/masterPortCombo", "131/slavePortCombo",
                                     "137/portCombo"));
    for (QComboBox* list : lists) {
        EXPECT_EQ(ourPorts(list), (QStringList{"COM203", "COM207", "COM212"}));
    }

    runtime_.unlink("COM203");
    emit watch->deviceChange(DeviceWatch::kDeviceRemoveComplete);
    for (QComboBox* list : lists) {
        EXPECT_EQ(ourPorts(list), (QStringList{"COM207", "COM212"}));
    }
}

// Devices coming and going move the chosen port within the sorted list; the next show and
// Port Open still take the port the user chose.
TEST_F(ShellTest, AHotPlugKeepsTheChosenPortByName) {
    showWindow();
    QComboBox* ports = combo(window_->settingsPage(), "portCombo");
    const int chosen = ports->findText("COM212");
    ports->setCurrentIndex(chosen);
    emit ports->activated(chosen);

    runtime_.link("COM205", "/dev/full"); // sorts in before the choice
    emit window_->findChild<DeviceWatch*>()->deviceChange(DeviceWatch::kDeviceArrival);
    window_->tabControl()->setCurrentSelection(CVantorellDlg::kPairingTab);
    window_->tabControl()->setCurrentSelection(CVantorellDlg::kSettingsTab);
    EXPECT_EQ(ports->currentText(), "COM212");
    window_->settingsPage()->findChild<BitmapButton*>("portOpenButton")->click();
    finishProbes(window_->settingsPage());
    EXPECT_TRUE(settingsPort_.isOpen());
    EXPECT_EQ(settingsPort_.portNumber, 212);
}

int largestIconSize(const QIcon& icon) {
    int largest = 0;
    for (const QSize& size : icon.availableSizes()) {
        largest = std::max(largest, size.width());
    }
    return largest;
}

// The task switchers' icon sizes are drawn only once the first frame is out; then the window and
// the windows opened after it have every size.
TEST_F(ShellTest, TheLargeIconSizesComeOnceTheWindowHasBeenDrawn) {
    EXPECT_EQ(largestIconSize(window_->windowIcon()), 64);
    showWindow();
    EXPECT_TRUE(QTest::qWaitFor([this] { return largestIconSize(window_->windowIcon()) == 256; }));
    EXPECT_EQ(largestIconSize(QApplication::windowIcon()), 256);
}

// Minimising hides and shows the pages as the window does, not as a tab change: an open port
// and its page's look stay as they were.
TEST_F(ShellTest, MinimiseAndRestoreLeaveTheShownPageAsItWas) {
    showWindow();
    const struct {
        int tab;
        QWidget* page;
        const char* open;
        const char* port;
        const char* name;
    } rows[] = {
        {CVantorellDlg::kSettingsTab, window_->settingsPage(), "portOpenButton", "portCombo",
         "settings"},
        {CVantorellDlg::kPairingTab, window_->pairingPage(), "masterPortOpenButton",
         "masterPortCombo", "pairing"},
        {CVantorellDlg::kConnectionTab, window_->connectionPage(), "portOpenButton", "portCombo",
         "connection"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        window_->tabControl()->setCurrentSelection(row.tab);
        auto* open = row.page->findChild<BitmapButton*>(row.open);
        open->click();
        finishProbes(row.page);
        ASSERT_EQ(open->look(), kPortOpenActive);
        log_.clear();

        window_->showMinimized();
        QTest::qWait(20);
        window_->showNormal();
        QTest::qWait(20);
        const std::string name = row.name;
        EXPECT_THAT(log_, ::testing::IsSupersetOf({"hide " + name, "show " + name}))
            << "the page saw the window go and come back";
        EXPECT_EQ(open->look(), kPortOpenActive);
        EXPECT_FALSE(combo(row.page, row.port)->isEnabled());
    }
}

// The whole road: a name registered in the ports folder reaches every list through the watch,
// whichever tab is shown.
TEST_F(ShellTest, RegisteringAPortReachesEveryListThroughTheWatch) {
#ifdef _WIN32
    GTEST_SKIP() << "no ports folder: the system's notices are device_watch_windows_tests'";
#endif
    showWindow();
    window_->tabControl()->setCurrentSelection(CVantorellDlg::kConnectionTab);
    runtime_.link("COM244", "/dev/null");
    const auto lists = portLists();
    EXPECT_TRUE(waitUntil([&] {
        for (QComboBox* list : lists) {
            if (!ourPorts(list).contains("COM244")) {
                return false;
            }
        }
        return true;
    }));
    runtime_.unlink("COM244");
    EXPECT_TRUE(waitUntil([&] { return !ourPorts(lists[0]).contains("COM244"); }));
}

TEST_F(ShellTest, TearDownClosesEachPagesPortsBeforeDestroyingItInTabOrder) {
    showWindow();
    // Only the page on screen has an open port in use; open them all to see each one closed.
    for (FakePort* port : {&settingsPort_, &masterPort_, &slavePort_, &connectionPort_}) {
        port->open();
    }
    window_.reset();
    EXPECT_THAT(log_, ElementsAre("close settings port", "destroy settings", "close master port",
                                  "close slave port", "destroy pairing", "close connection port",
                                  "destroy connection"));
}

// Exit, the close box and Alt+F4 (which the window manager turns into a close) end the modal
// run; the pages stay until the window is destroyed.
TEST_F(ShellTest, ExitAndCloseEndTheModalRun) {
    struct Row {
        const char* name;
        std::function<void(CVantorellDlg&)> act;
        int result;
    };
    const Row rows[] = {
        {"File > Exit", [](CVantorellDlg& w) { w.menuCommand(CVantorellDlg::kExit)->trigger(); },
         QDialog::Accepted},
        {"close box", [](CVantorellDlg& w) { w.close(); }, QDialog::Rejected},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTimer::singleShot(0, window_.get(), [&] { row.act(*window_); });
        EXPECT_EQ(window_->exec(), row.result);
        EXPECT_FALSE(window_->isVisible());
        EXPECT_NE(window_->settingsPage(), nullptr);
    }
}

TEST_F(ShellTest, HelpAboutShowsTheAboutBoxModally) {
    showWindow();
    QString title;
    bool hasIcon = false;
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<CAboutDlg*>(QApplication::activeModalWidget());
        ASSERT_NE(about, nullptr);
        title = about->windowTitle();
        for (QLabel* label : about->findChildren<QLabel*>()) {
            hasIcon = hasIcon || !label->pixmap().isNull();
        }
        QTest::keyClick(about, Qt::Key_Escape); // the About box keeps Escape and Enter
    });
    window_->menuCommand(CVantorellDlg::kAbout)->trigger();
    EXPECT_EQ(title, "About Vantorell");
    EXPECT_TRUE(hasIcon);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

} // namespace
