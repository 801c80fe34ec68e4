// The settings page chooses again, at its next start, the port it last opened and the line
// settings that opened it, when that port is present.

#include "pages/common/port_memory.h"
#include "protocol/baud.h"
#include "tests/pages/settings_page_fixture.h"
#include "tests/support/runtime_dir.h"

#include <QRadioButton>

namespace {

constexpr uint8_t k9600 = 3; // index in kBaudList
constexpr uint8_t kEven = 2;

// A modem at 9600 bit/s, even parity, two stop bits: nothing the page starts with finds it.
sim::ModemConfig slowEvenTwoStop() {
    return modemWith([](sim::ModemState& state) {
        state.atL = kBaudList[k9600].code;
        state.atM = kEven;
        state.atK = 1;
    });
}

class RememberedPortTest : public SettingsPageTest {
protected:
    RememberedPortTest() : SettingsPageTest(slowEvenTwoStop()) {
        runtime_.link("COM241", "/dev/null");
        runtime_.link("COM242", "/dev/zero");
        restart();
    }

    // The page as the window builds it at start: a new page, its port list filled, shown.
    void restart() {
        page.reset();
        buildPage();
        page->refreshPortList();
        page->show();
    }

    PortSettingsGroup& group() { return page->portGroup(); }

    // Chooses COM242 at the modem's settings, flow control off, and opens it.
    void openAtModemSettings() {
        group().portCombo()->setCurrentIndex(group().portCombo()->findText("COM242"));
        emit group().portCombo()->activated(group().portCombo()->currentIndex());
        group().baudCombo()->setCurrentIndex(k9600);
        group().parityCombo()->setCurrentIndex(kEven);
        group().stopTwo()->click();
        group().flowOff()->click();
        openAndReadBack();
    }

    void expectModemSettingsChosen() {
        EXPECT_EQ(group().portCombo()->currentText(), "COM242");
        EXPECT_EQ(group().baudCombo()->currentIndex(), k9600);
        EXPECT_EQ(group().parityCombo()->currentIndex(), kEven);
        EXPECT_TRUE(group().stopTwo()->isChecked());
        EXPECT_TRUE(group().flowOff()->isChecked());
    }

    ScopedRuntimeDir runtime_;
};

TEST_F(RememberedPortTest, ChoosesThePortAndLineSettingsAgainAtTheNextStart) {
    openAtModemSettings();
    restart();
    expectModemSettingsChosen();

    // And opens with them at once: one probe, at the remembered framing.
    probe->calls.clear();
    pressPortOpen();
    ASSERT_TRUE(page->portOpened());
    ASSERT_EQ(probe->calls.size(), 1u);
    EXPECT_EQ(probe->calls[0].portName, "COM242");
    EXPECT_EQ(probe->calls[0].baudRate, 9600u);
    EXPECT_EQ(probe->calls[0].stopBits, 2);
    EXPECT_EQ(probe->calls[0].parity, kEven);
}

TEST_F(RememberedPortTest, AFailedOpenLeavesWhatWasRemembered) {
    openAtModemSettings();
    group().openButton()->click(); // close
    // COM241 at 115200 bit/s, no parity, one stop bit: the modem does not answer.
    group().portCombo()->setCurrentIndex(group().portCombo()->findText("COM241"));
    group().baudCombo()->setCurrentIndex(kDefaultBaudIndex);
    group().parityCombo()->setCurrentIndex(0);
    group().stopOne()->click();
    pressPortOpen();
    ASSERT_FALSE(page->portOpened());
    EXPECT_EQ(messages(), std::vector<std::string>{msg::kModemNotFound});

    restart();
    expectModemSettingsChosen();
}

TEST_F(RememberedPortTest, AnAbsentPortLeavesTheDefaults) {
    const int firstIndex = group().portCombo()->currentIndex();
    const QString first = group().portCombo()->currentText();
    openAtModemSettings();
    runtime_.unlink("COM242");
    restart();
    EXPECT_EQ(group().portCombo()->currentIndex(), firstIndex);
    EXPECT_EQ(group().portCombo()->currentText(), first);
    EXPECT_EQ(group().baudCombo()->currentIndex(), kDefaultBaudIndex);
    EXPECT_EQ(group().parityCombo()->currentIndex(), 0);
    EXPECT_TRUE(group().stopOne()->isChecked());
    EXPECT_TRUE(group().flowOn()->isChecked());
}

} // namespace
