// One pairing in real time: the page with its real serial ports and probe against two modems of
// vantorell-sim on pseudo-terminals. It takes about as long as a user waits, some 12 s: the
// read-backs and the programming walks are paced by the 10 ms sequence timers.

#include "pages/pairing/device_paring_dlg.h"
#include "platform/bitmap_button.h"
#include "platform/dialogs.h"
#include "protocol/messages.h"
#include "tests/sim/program_support.h"
#include "tests/support/runtime_dir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>

namespace {

bool waitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) {
            return false;
        }
        QTest::qWait(10);
    }
    return true;
}

void openSide(PairingSide& side, const char* portName) {
    QComboBox* ports = side.group->portCombo();
    const int index = ports->findText(portName);
    ASSERT_GE(index, 0) << portName;
    ports->setCurrentIndex(index);
    emit ports->activated(index);
    side.group->openButton()->click();
    ASSERT_TRUE(side.portOpened()) << portName;
}

TEST(PairingEndToEnd, TwoSimulatedModemsEndBondedAndLinked) {
    ScopedRuntimeDir runtime;
    const std::string folder = std::filesystem::path(runtime.ports()).parent_path().string();
    simtest::SimProcess sim(folder, {"--port", "COM91", "--port", "COM92"});
    ASSERT_TRUE(sim.running()) << sim.errors();
    dialogs::setCapture(true);

    CDeviceParingDlg page;
    page.refreshPortLists();
    page.show();
    openSide(page.masterSide(), "COM91");
    openSide(page.slaveSide(), "COM92");
    ASSERT_TRUE(waitUntil([&] { return page.pairingButton()->isEnabled(); }, 8000)) << sim.output();
    const QString slaveAddress = page.slaveSide().addressEdit->text();

    QElapsedTimer pairing;
    pairing.start();
    page.pairingButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !page.busy(); }, 30000));
    std::printf("pairing of two factory modems: %lld ms\n",
                static_cast<long long>(pairing.elapsed()));

    const auto messages = dialogs::takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, msg::kPairingOk);
    EXPECT_TRUE(simtest::eventually(
        [&] {
            return sim.output().find("COM91: link up with " + slaveAddress.toStdString()) !=
                   std::string::npos;
        },
        std::chrono::seconds(5)))
        << sim.output();
    page.closePorts();
    dialogs::setCapture(false);
}

} // namespace
