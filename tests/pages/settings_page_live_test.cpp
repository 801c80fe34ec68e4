// The settings page end to end in real time: the real serial port and probe against
// vantorell-sim on a pseudo-terminal, registered as a COM name in a private ports folder.

#include "app/bitmap_button.h"
#include "app/dialogs.h"
#include "pages/common/port_settings_group.h"
#include "pages/settings/device_set_dlg.h"
#include "tests/sim/program_support.h"
#include "tests/support/runtime_dir.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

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
    ASSERT_TRUE(page.portOpened());
    ASSERT_TRUE(waitFor([&] { return page.readBackDone() && page.steps().step == 0; }, 5000));
    EXPECT_EQ(page.read().name, L"VANTORELL");
    EXPECT_EQ(page.read().address.size(), 14u);

    page.findChild<QLineEdit*>("nameEdit")->setText("Workbench");
    page.saveSetting();
    ASSERT_TRUE(waitFor([&] { return page.steps().step == 0 && !page.busy(); }, 10000));
    EXPECT_EQ(page.read().name, L"Workbench");
    EXPECT_EQ(page.findChild<QLineEdit*>("nameEdit")->text(), "Workbench");
    EXPECT_TRUE(dialogs::takeMessages().empty());

    page.closeAndReset();
    EXPECT_FALSE(page.portOpened());
    dialogs::setCapture(false);
}

} // namespace
