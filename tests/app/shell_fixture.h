/*
 * Builds a main window whose three pages use ports that the test itself holds, so a test can check
 * the order in which ports close and pages show, hide or go away. SetUp gives the window one maker
 * per page, and each page owns a PortRef made from a port of the fixture. Ports and page watchers
 * append to the same log, so their entries share one order. Members are destroyed in reverse order
 * of declaration: the window goes first, while the ports and the log it still writes to exist.
 */
#pragma once
// A main window over a private ports folder, with port doubles on every page that write what
// happens to them, and to the pages, into one log.

#include "app/tab_control.h"
#include "app/vantorell_dlg.h"
#include "pages/connection/device_connect_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "pages/settings/device_set_dlg.h"
// fake_port.h names setParameters' arguments after its members.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wshadow"
#include "tests/support/fake_port.h"
#include "tests/support/port_ref.h"
#pragma GCC diagnostic pop
#include "tests/support/runtime_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEvent>
#include <QStringList>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using Log = std::vector<std::string>;

class LoggingPort : public FakePort {
public:
    LoggingPort(Log& log, std::string name) : log_(&log), name_(std::move(name)) {}
    // The entry is written before the base class closes, while isOpen() still tells the old state.
    // Closing a port that is not open adds nothing to the log.
    int close() override {
        if (isOpen()) {
            log_->push_back("close " + name_);
        }
        return FakePort::close();
    }

private:
    Log* log_;
    std::string name_;
};

// Logs when a page is shown, hidden or destroyed.
class PageLogger : public QObject {
public:
    // The page is the parent, so it deletes its logger and nobody else has to keep a pointer to
    // it.
    PageLogger(Log& log, QWidget* page, std::string name)
        : QObject(page), log_(&log), name_(std::move(name)) {
        page->installEventFilter(this);
        // The lambda holds copies of the log pointer and the name, so it does not depend on this
        // object while the page is being destroyed. The log itself must outlive the page.
        connect(page, &QObject::destroyed,
                [log = log_, n = name_] { log->push_back("destroy " + n); });
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            log_->push_back("show " + name_);
        } else if (event->type() == QEvent::Hide) {
            log_->push_back("hide " + name_);
        }
        // False lets the event go on to the page, which behaves as if it were not watched.
        return false;
    }

private:
    Log* log_;
    std::string name_;
};

// Real time, bounded: for notices that come from the operating system.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 3000) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds returns at once, and one
    // that comes true during the last wait still counts.
    while (!condition()) {
        if (clock.elapsed() > timeoutMs) {
            return false;
        }
        // qWait runs the event loop, which a plain sleep would not, so queued notices can arrive
        // between two tests of the condition.
        QTest::qWait(10);
    }
    return true;
}

// Our registered names only (COM2xx, which no automatic name uses), in list order.
inline QStringList ourPorts(const QComboBox* combo) {
    QStringList names;
    for (int i = 0; i < combo->count(); ++i) {
        const QString text = combo->itemText(i);
        // "COM203" passes; "COM2" and "COM20" are too short and "COM2031" is too long.
        if (text.startsWith("COM2") && text.size() == 6) {
            names << text;
        }
    }
    return names;
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The links are made before the window, so its pages find both names from the start.
        runtime_.link("COM203", "/dev/null");
        runtime_.link("COM212", "/dev/zero");
        CVantorellDlg::PageMakers makers;
        makers.settings = [this](QWidget* tabControl) {
            return std::make_unique<CDeviceSetDlg>(tabControl,
                                                   std::make_unique<PortRef>(settingsPort_),
                                                   std::make_unique<AnsweringProbe>());
        };
        makers.pairing = [this](QWidget* tabControl) {
            return std::make_unique<CDeviceParingDlg>(
                tabControl, std::make_unique<PortRef>(masterPort_),
                std::make_unique<PortRef>(slavePort_), std::make_unique<AnsweringProbe>());
        };
        makers.connection = [this](QWidget* tabControl) {
            return std::make_unique<CDeviceConnectDlg>(tabControl,
                                                       std::make_unique<PortRef>(connectionPort_),
                                                       std::make_unique<AnsweringProbe>());
        };
        window_ = std::make_unique<CVantorellDlg>(std::move(makers));
        // The loggers come after the window is built, so nothing from its construction is in the
        // log.
        new PageLogger(log_, window_->settingsPage(), "settings");
        new PageLogger(log_, window_->pairingPage(), "pairing");
        new PageLogger(log_, window_->connectionPage(), "connection");
    }

    // The search starts at one page because the settings and connection pages both have a
    // "portCombo". The result is null when the page has no such combo.
    QComboBox* combo(QWidget* page, const char* id) const {
        return page->findChild<QComboBox*>(id);
    }
    // Every port list of the window, in the order the pages refresh them.
    std::vector<QComboBox*> portLists() const {
        return {combo(window_->settingsPage(), "portCombo"),
                combo(window_->pairingPage(), "masterPortCombo"),
                combo(window_->pairingPage(), "slavePortCombo"),
                combo(window_->connectionPage(), "portCombo")};
    }
    void showWindow() {
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        // Drops the entries made by showing the window, so a test sees only what it causes
        // afterwards.
        log_.clear();
    }

    ScopedRuntimeDir runtime_;
    // Declared before the ports, which take its address in their initializers.
    Log log_;
    LoggingPort settingsPort_{log_, "settings port"};
    LoggingPort masterPort_{log_, "master port"};
    LoggingPort slavePort_{log_, "slave port"};
    LoggingPort connectionPort_{log_, "connection port"};
    std::unique_ptr<CVantorellDlg> window_;
};
