// One pairing as a user does it, in real time: the main window on the Device Pairing tab, with
// its real serial ports and probe, against two modems of vantorell-sim on pseudo-terminals. The
// controls are found by their ids and clicked. It takes about as long as a user waits, some
// 12 s: the read-backs and the programming walks are paced by the 10 ms sequence timers.

#include "app/tab_control.h"
#include "app/vantorell_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "protocol/messages.h"
#include "tests/sim/program_support.h"
#include "tests/support/runtime_dir.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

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

template <class T>
T* control(QWidget* page, const char* id) {
    T* found = page->findChild<T*>(id);
    EXPECT_NE(found, nullptr) << id;
    return found;
}

void openPort(QWidget* page, const char* comboId, const char* buttonId, const char* portName) {
    auto* ports = control<QComboBox>(page, comboId);
    const int index = ports->findText(portName);
    ASSERT_GE(index, 0) << portName;
    ports->setCurrentIndex(index);
    emit ports->activated(index);
    QTest::mouseClick(control<BitmapButton>(page, buttonId), Qt::LeftButton);
}

TEST(PairingEndToEnd, TwoSimulatedModemsEndBondedAndLinked) {
    ScopedRuntimeDir runtime;
    const std::string folder = std::filesystem::path(runtime.ports()).parent_path().string();
    simtest::SimProcess sim(folder, {"--port", "COM91", "--port", "COM92"});
    ASSERT_TRUE(sim.running()) << sim.errors();
    dialogs::setCapture(true);

    CVantorellDlg window;
    window.show();
    window.tabControl()->setCurrentSelection(CVantorellDlg::kPairingTab);
    CDeviceParingDlg* page = window.pairingPage();
    ASSERT_TRUE(page->isVisible());
    openPort(page, "masterPortCombo", "masterPortOpenButton", "COM91");
    openPort(page, "slavePortCombo", "slavePortOpenButton", "COM92");
    auto* pairing = control<BitmapButton>(page, "pairingButton");
    ASSERT_TRUE(waitUntil([&] { return pairing->isEnabled(); }, 8000)) << sim.output();
    const QString slaveAddress = control<QLineEdit>(page, "slaveAddressEdit")->text();

    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(pairing, Qt::LeftButton);
    EXPECT_EQ(page->cursor().shape(), Qt::WaitCursor);
    ASSERT_TRUE(waitUntil([&] { return !page->busy(); }, 30000));
    std::printf("pairing of two factory modems: %lld ms\n",
                static_cast<long long>(clock.elapsed()));

    const auto messages = dialogs::takeMessages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text.toStdString(), msg::kPairingOk);
    EXPECT_TRUE(simtest::eventually(
        [&] {
            return sim.output().find("COM91: link up with " + slaveAddress.toStdString()) !=
                   std::string::npos;
        },
        std::chrono::seconds(5)))
        << sim.output();
    window.tabControl()->setCurrentSelection(CVantorellDlg::kSettingsTab);
    EXPECT_FALSE(page->masterPortOpened() || page->slavePortOpened());
    dialogs::setCapture(false);
}

} // namespace
