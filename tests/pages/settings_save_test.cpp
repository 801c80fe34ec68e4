/*
 * Runs the settings page against the simulated modem and compares the exact commands, messages and
 * tick distances that a save, a factory reset and the command terminal produce. A test first sets
 * the modem's state, then connects, because the read-back is what brings that state to the page.
 * It then edits the widgets, starts the action and steps virtual time until the page is idle.
 * Connecting discards the read-back's writes and messages, so the lists compared later hold only
 * the traffic of the action under test.
 */
#include "protocol/messages.h"
#include "settings_page_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>

namespace {

using Strings = std::vector<std::string>;

class Save : public SettingsPageTest {
protected:
    // Reads the modem back, then forgets the read-back's traffic.
    void connect() {
        openAndReadBack();
        port->clearWrites();
        // Called for its side effect: messages() hands over what has been collected and starts
        // afresh, which also lets a test check two saves in turn.
        messages();
    }
    void choose(QComboBox* combo, int index) {
        combo->setCurrentIndex(index);
        // Qt emits activated only when a user picks an entry, not on setCurrentIndex, so the
        // signal is raised by hand.
        emit combo->activated(index);
    }
    void saveAndFinish() {
        page->saveSetting();
        // A fatal assertion here leaves only this helper; the calling test still goes on to its
        // own checks.
        ASSERT_TRUE(runToIdle());
    }
};

TEST_F(Save, NothingChangedSendsOnlyTheResultCodeEntry) {
    connect();
    page->saveSetting();
    // The notice is up as soon as saveSetting returns, while busy is checked only after one tick
    // has run.
    EXPECT_TRUE(page->noticeShown());
    step();
    EXPECT_TRUE(page->busy());
    ASSERT_TRUE(runToIdle());
    // A quiet modem is made to confirm first; entry 10 is always sent; then the re-read.
    EXPECT_EQ(commands(), (Strings{"ATQ0", "ATQ1", "ATI1"}));
    // 51 silent ticks after ATQ0, then ten entries of two 11-tick waits before entry 10.
    EXPECT_EQ(tickOf(1) - tickOf(0), 52 + 10 * 22 + 11);
    EXPECT_FALSE(page->busy());
    EXPECT_FALSE(page->noticeShown());
    EXPECT_TRUE(control<QLineEdit>("nameEdit")->isEnabled()) << "connected look again";
    EXPECT_EQ(page->wanted(), page->read());
}

// With atQ at 0 the modem already answers, so no ATQ0 comes first, and the later ATQ0 is the
// result code entry carrying the unchanged value.
TEST_F(Save, RoleChangeWaitsForTheModemsOk) {
    modem.state().atQ = 0;
    connect();
    control<QRadioButton>("masterRadio")->click(); // Master
    saveAndFinish();
    // The modem's OK arrives during the after-walk pause, which has no rule for it, so the
    // OK wait polls once and takes the OK to that "AT".
    EXPECT_EQ(commands(), (Strings{"ATR0", "AT", "ATQ0", "ATI1"}));
    EXPECT_EQ(modem.state().atR, 0);
    EXPECT_EQ(page->read().atR, 0);
    EXPECT_TRUE(control<QRadioButton>("masterRadio")->isChecked());
}

TEST_F(Save, UnconfirmedCommandIsPolledWithAtEvery100SilentTicks) {
    modem.state().atQ = 0;
    connect();
    control<QRadioButton>("masterRadio")->click();
    page->saveSetting();
    ASSERT_TRUE(runUntil([&] { return !commands().empty(); }));
    modem.faults().silent = true;
    ASSERT_TRUE(runToIdle());
    // ATR0's echo restarts the count; the pause ends 12 ticks after ATR0 and step 14 starts
    // with a count of 1: polls at 100 and 200, gives up at 300, and the walk goes on; the
    // silent modem's re-read then ends without a word.
    ASSERT_EQ(commands(), (Strings{"ATR0", "AT", "AT", "ATQ0", "ATI1"}));
    // Counted from ATR0, the polls fall at ticks 112 and 212, and the wait is given up at 312.
    EXPECT_EQ(tickOf(1) - tickOf(0), 12 + 100);
    EXPECT_EQ(tickOf(2) - tickOf(1), 100);
    EXPECT_TRUE(messages().empty());
    EXPECT_FALSE(page->noticeShown());
    EXPECT_FALSE(control<QLineEdit>("nameEdit")->isEnabled()) << "stays as the save left it";
}

// The dashed form is what the page holds and what the modem reports; only the command carries the
// twelve bare digits.
TEST_F(Save, BondedAddressIsComparedWithDashesAndSentWithout) {
    connect();
    control<QLineEdit>("bondEdit")->setText("0012-6F-A1B2C3");
    saveAndFinish();
    EXPECT_EQ(commands(), (Strings{"ATQ0", "ATD=00126FA1B2C3", "ATQ1", "ATI1"}));
    EXPECT_EQ(modem.state().bondAddress, "0012-6F-A1B2C3");
    EXPECT_EQ(page->read().bondAddress, L"0012-6F-A1B2C3");
}

TEST_F(Save, TextsGoOutAsUtf8) {
    modem.state().atQ = 0;
    connect();
    // The last letter is one character in the page but two bytes on the wire, and it has to come
    // back from the re-read as one character.
    control<QLineEdit>("nameEdit")->setText(QString::fromUtf8("Caf\xc3\xa9"));
    control<QLineEdit>("pinEdit")->setText("1234");
    saveAndFinish();
    EXPECT_EQ(commands(), (Strings{"ATN=Caf\xc3\xa9", "ATP=1234", "ATQ0", "ATI1"}));
    EXPECT_EQ(page->read().name, L"Caf\u00e9");
}

TEST_F(Save, BaudChangeStopsTheSaveAndAsksToReopen) {
    connect();
    // List position and modem code differ: index 3 goes out as ATL1. The save ends at that
    // command, so neither the parity nor the closing ATI1 follows.
    choose(page->portGroup().baudCombo(), 3);   // 9600
    choose(page->portGroup().parityCombo(), 2); // Even
    saveAndFinish();
    EXPECT_EQ(commands(), (Strings{"ATQ0", "ATQ1", "ATL1"})) << "parity is not sent";
    EXPECT_EQ(messages(), Strings{msg::kBaudChanged});
    EXPECT_TRUE(page->portOpened()) << "the port stays open at its old settings";
    EXPECT_FALSE(page->busy());

    pressPortOpen(); // close
    // The modem never received the parity, so it must go back to none for the reopened port to
    // match it at 9600. The second save then finds parity as the only change.
    choose(page->portGroup().parityCombo(), 0);
    port->clearWrites();
    openAndReadBack();
    EXPECT_EQ(port->line().baud, 9600u);
    choose(page->portGroup().parityCombo(), 2);
    port->clearWrites();
    saveAndFinish();
    EXPECT_EQ(commands(), (Strings{"ATQ0", "ATQ1", "ATM2"}));
    EXPECT_EQ(messages(), Strings{msg::kParityChanged});
    EXPECT_EQ(modem.state().atM, 2);
}

// No setting differs from the factory values, so the traffic equals that of a save with nothing
// changed, but no notice is shown.
TEST_F(Save, FactoryResetOnAFactoryFreshModem) {
    connect();
    page->factoryReset();
    EXPECT_FALSE(page->noticeShown());
    ASSERT_TRUE(runToIdle());
    EXPECT_EQ(commands(), (Strings{"ATQ0", "ATQ1", "ATI1"}));
}

TEST_F(Save, FactoryResetRestoresAChangedModem) {
    modem.state().name = "Garage";
    modem.state().atR = 0;
    modem.state().atQ = 0;
    connect();
    page->factoryReset();
    ASSERT_TRUE(runToIdle());
    // The role change needs its OK, hence the AT after ATR1. The last entry is ATQ1, since the
    // factory state is quiet.
    EXPECT_EQ(commands(), (Strings{"ATN=VANTORELL", "ATR1", "AT", "ATQ1", "ATI1"}));
    EXPECT_EQ(modem.state().name, "VANTORELL");
    EXPECT_EQ(control<QLineEdit>("nameEdit")->text(), "VANTORELL");
}

TEST_F(Save, ClosingThePortMidSaveClearsTheWaitState) {
    connect();
    page->saveSetting();
    // The wait after ATQ0 lasts 51 silent ticks, so at 30 the save is still inside it.
    run(30);
    ASSERT_TRUE(page->busy());
    pressPortOpen();
    EXPECT_FALSE(page->portOpened());
    EXPECT_FALSE(page->busy());
    EXPECT_FALSE(page->noticeShown());
    EXPECT_EQ(page->step(), StepId::Idle);
}

using Terminal = Save;

TEST_F(Terminal, NeedsAnOpenPort) {
    page->transmit();
    EXPECT_EQ(messages(), Strings{msg::kPleasePortOpen});
}

TEST_F(Terminal, SendsUpperCaseAndLogsEachReplyLine) {
    modem.state().address = "0012-6F-A1B2C3";
    connect();
    auto* edit = control<QLineEdit>("commandEdit");
    auto* log = control<QPlainTextEdit>("commandLog");
    // Typed as keys rather than set as text, so that the field's own conversion to upper case
    // takes part.
    QTest::keyClicks(edit, "atb?");
    EXPECT_EQ(edit->text(), "ATB?");
    page->transmit();
    run(10);
    EXPECT_EQ(commands(), Strings{"ATB?"});
    EXPECT_EQ(log->toPlainText(), "ATB?\n0012-6F-A1B2C3\n");

    edit->setText("ATI1");
    page->transmit();
    EXPECT_TRUE(log->toPlainText().isEmpty()) << "cleared before each command";
    run(50);
    EXPECT_TRUE(log->toPlainText().startsWith("ATI1\n"));
}

TEST_F(Terminal, RefusesMoreThan31Bytes) {
    connect();
    // One byte above the limit of 31: the command is refused whole, not shortened.
    control<QLineEdit>("commandEdit")->setText(QString(32, 'A'));
    page->transmit();
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(messages(), Strings{msg::kCommandTooLong});
}

} // namespace
