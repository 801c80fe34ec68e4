// The settings page end to end in real time: the real serial port and probe against
// vantorell-sim on a pseudo-terminal, registered as a COM name in a private ports folder.

#include "pages/common/port_settings_group.h"
#include "pages/settings/device_set_dlg.h"
#include "tests/sim/program_support.h"
#include "tests/support/runtime_dir.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>

namespace {

bool waitFor(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QTest::qWait(20);
    }
    return true;
}

TEST(SettingsPageLive, ReadsBackSavesANameAndReadsItBack) {
    ScopedRuntimeDir runtime;
    const std::string folder = runtime.ports().substr(0, runtime.ports().rfind('/'));
    simtest::SimProcess sim(folder, {"--modems", "1", "--port", "COM95"});
    ASSERT_TRUE(sim.running()) << sim.errors();
    dialogs::setCapture(true);

    CDeviceSetDlg page;
    page.show();
    page.refreshPortList();
    QComboBox* ports = page.portGroup().portCombo();
    const int index = ports->findText("COM95");
    ASSERT_GE(index, 0);
    ports->setCurrentIndex(index);
    emit ports->activated(index);

    page.portGroup().openButton()->click();
    ASSERT_TRUE(waitFor([&] { return page.portOpened(); }, 5000))
        << "probed off the window's thread";
    ASSERT_TRUE(waitFor([&] { return page.readBackDone() && page.step() == StepId::Idle; }, 5000));
    EXPECT_EQ(page.read().name, L"VANTORELL");
    EXPECT_EQ(page.read().address.size(), 14u);

    page.findChild<QLineEdit*>("nameEdit")->setText("Workbench");
    page.saveSetting();
    ASSERT_TRUE(waitFor([&] { return page.step() == StepId::Idle && !page.busy(); }, 10000));
    EXPECT_EQ(page.read().name, L"Workbench");
    EXPECT_EQ(page.findChild<QLineEdit*>("nameEdit")->text(), "Workbench");
    EXPECT_TRUE(dialogs::takeMessages().empty());

    page.closeAndReset();
    EXPECT_FALSE(page.portOpened());
    dialogs::setCapture(false);
}

// A simulated modem on COM95 and the page, with the port chosen.
class LivePage : public testing::Test {
protected:
    void start(std::vector<std::string> modemArgs) {
        const std::string folder = runtime_.ports().substr(0, runtime_.ports().rfind('/'));
        modemArgs.insert(modemArgs.end(), {"--modems", "1", "--port", "COM95"});
        sim_ = std::make_unique<simtest::SimProcess>(folder, modemArgs);
        ASSERT_TRUE(sim_->running()) << sim_->errors();
        dialogs::setCapture(true);
        page_.show();
        page_.refreshPortList();
        QComboBox* ports = page_.portGroup().portCombo();
        const int index = ports->findText("COM95");
        ASSERT_GE(index, 0);
        ports->setCurrentIndex(index);
        emit ports->activated(index);
    }
    void openAndReadBack() {
        page_.portGroup().openButton()->click();
        ASSERT_TRUE(waitFor([&] { return page_.portOpened(); }, 5000));
        ASSERT_TRUE(
            waitFor([&] { return page_.readBackDone() && page_.step() == StepId::Idle; }, 5000));
    }
    ~LivePage() override {
        page_.closeAndReset();
        dialogs::setCapture(false);
    }

    ScopedRuntimeDir runtime_;
    std::unique_ptr<simtest::SimProcess> sim_;
    CDeviceSetDlg page_;
};

// A modem the tool (or anyone) left with its echo off is found and read back; with its result
// codes off too, only the probe's second pass hears it.
TEST_F(LivePage, AModemWithItsEchoOffIsFoundAndReadBack) {
    for (const char* quiet : {"off", "on"}) {
        SCOPED_TRACE(quiet);
        sim_.reset();
        start({"--echo", "off", "--quiet", quiet});
        openAndReadBack();
        EXPECT_EQ(page_.read().atE, 0);
        EXPECT_EQ(page_.read().address.size(), 14U);
        EXPECT_EQ(page_.findChild<QLineEdit*>("addressEdit")->text().toStdWString(),
                  page_.read().address);
        EXPECT_TRUE(dialogs::takeMessages().empty());
        page_.closeAndReset();
    }
}

// The modem's pty goes away under the open port: the reader's hang-up closes the port.
TEST_F(LivePage, AModemThatGoesAwayClosesThePortWithAMessage) {
    start({});
    openAndReadBack();
    sim_->stop(SIGTERM);
    ASSERT_TRUE(waitFor([&] { return !page_.portOpened(); }, 3000));
    EXPECT_FALSE(page_.readBackDone());
    EXPECT_EQ(page_.portGroup().openButton()->look(), kPortOpenAvailable);
    const auto messages = dialogs::takeMessages();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].text, "The modem on COM95 was disconnected. The port was closed.");
}

} // namespace
