/*
 * Opens the port on a simulated modem and follows the read-back: AT for attention, ATI1 for the
 * listing, ATB? for the address. Tests set the modem's memory or faults first, press Port Open,
 * then let virtual ticks run until a step or a closed port is reached. The commands sent, their
 * ticks, the values taken and the look of the controls are then compared. The last two tests
 * capture the log through a handler that stays installed only while the port opens and reads back.
 */
#include "protocol/messages.h"
#include "settings_page_fixture.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QRadioButton>

namespace {

using ReadBack = SettingsPageTest;
using Strings = std::vector<std::string>;

TEST_F(ReadBack, EchoOnQuietModemWaitsOutTheAttentionThenReadsListingAndAddress) {
    modem.state().address = "0012-6F-A1B2C3";
    modem.state().name = "Kitchen";
    openAndReadBack();
    EXPECT_EQ(commands(), (Strings{"AT", "ATI1", "ATB?"}));
    // The echo "AT" (no OK from a quiet modem) arrives during tick 0; step 2 times out at tick
    // 102 after 101 silent ticks and step 3 sends at 103. The address is asked for 21 ticks
    // after the listing's last byte at the earliest.
    EXPECT_EQ(tickOf(0), 0);
    EXPECT_EQ(tickOf(1), 103);
    EXPECT_GT(tickOf(2), tickOf(1) + 21);
    EXPECT_EQ(page->read().name, L"Kitchen");
    EXPECT_EQ(page->read().address, L"0012-6F-A1B2C3");
    // The read-back fills both sets alike, so the page starts with no difference between what the
    // modem holds and what is wanted.
    EXPECT_EQ(page->wanted(), page->read());
    EXPECT_EQ(control<QLineEdit>("addressEdit")->text(), "0012-6F-A1B2C3");
    EXPECT_EQ(control<QLineEdit>("nameEdit")->text(), "Kitchen");
    EXPECT_TRUE(control<QRadioButton>("slaveRadio")->isChecked()) << "slave";
    EXPECT_TRUE(messages().empty());
}

TEST_F(ReadBack, EchoOffModemWithResultCodesAnswersAtOnce) {
    modem.state().atE = 0;
    modem.state().atQ = 0;
    modem.state().address = "0012-6F-A1B2C3";
    openAndReadBack();
    EXPECT_EQ(commands(), (Strings{"AT", "ATI1", "ATB?"}));
    // Compare tick 103 for the quiet modem above, where no OK cuts the wait short.
    EXPECT_LE(tickOf(1), 3) << "the OK ends step 2 at once";
    EXPECT_EQ(page->read().atE, 0);
    EXPECT_EQ(page->read().address, L"0012-6F-A1B2C3") << "first line taken without an echo";
}

TEST_F(ReadBack, ConnectedLookAppearsWithTheListing) {
    pressPortOpen();
    // Stops between listing and address: readBackDone() is already true here, which is why
    // openAndReadBack() waits for Idle before it checks it.
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::AddressPause; }));
    EXPECT_TRUE(page->readBackDone());
    EXPECT_EQ(page->portGroup().openButton()->look(), kPortOpenActive);
    EXPECT_TRUE(control<QLineEdit>("nameEdit")->isEnabled());
    EXPECT_TRUE(page->portGroup().baudCombo()->isEnabled());
    EXPECT_FALSE(page->portGroup().portCombo()->isEnabled());
}

TEST_F(ReadBack, ListingIsTriedTwiceThenThePortCloses) {
    modem.faults().truncateListingAfter = 5;
    pressPortOpen();
    ASSERT_TRUE(runUntil([&] { return !page->portOpened(); }));
    // The second try starts over from AT, not from the listing command.
    EXPECT_EQ(commands(), (Strings{"AT", "ATI1", "AT", "ATI1"}));
    EXPECT_EQ(messages(), Strings{msg::kModemNotFound});
    EXPECT_FALSE(page->readBackDone());
    EXPECT_TRUE(page->portGroup().portCombo()->isEnabled());
    EXPECT_EQ(page->portGroup().openButton()->look(), kPortOpenAvailable);
}

TEST_F(ReadBack, SilentAddressReadFailsAndCloses) {
    pressPortOpen();
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::AddressPause; }));
    // Silenced only now, because the probe and the listing need a modem that answers.
    modem.faults().silent = true;
    ASSERT_TRUE(runUntil([&] { return !page->portOpened(); }));
    EXPECT_EQ(commands().back(), "ATB?");
    EXPECT_EQ(messages(), Strings{msg::kModemFailed});
}

TEST_F(ReadBack, ProbeFindsTheModemAtAnotherSpeed) {
    modem.state().atL = '3'; // 38400
    openAndReadBack();
    EXPECT_EQ(port->line().baud, 38400u);
    EXPECT_EQ(page->portGroup().baudCombo()->currentText(), "38400");
    EXPECT_EQ(page->read().atL, '3');
    // One speed in three forms: code '3', 38400 baud and index 5 in the list.
    EXPECT_EQ(page->read().baudIndex, 5);
}

TEST_F(ReadBack, PortOpenDuringTheReadBackClosesThePort) {
    pressPortOpen();
    // Five ticks end well inside the attention wait, which on this default modem lasts until tick
    // 103, so the second press meets a running walk.
    run(5);
    pressPortOpen();
    EXPECT_FALSE(page->portOpened());
    EXPECT_EQ(page->step(), StepId::Idle);
    // The second press closes the port and starts no probe of its own.
    EXPECT_EQ(probe->calls.size(), 1u);
}

TEST_F(ReadBack, LeavingTheTabClosesAndComingBackShowsTheLastValues) {
    modem.state().atL = '1';
    // Set to match the two stop bits chosen on the page below; with a mismatch the probe could not
    // find the modem by trying speeds.
    modem.state().atK = 1;
    page->portGroup().stopTwo()->click(); // the probe varies the speed only
    openAndReadBack();
    page->closeAndReset();
    page->hide();
    EXPECT_FALSE(page->portOpened());
    page->show();
    EXPECT_EQ(page->portGroup().baudCombo()->currentText(), "9600");
    EXPECT_TRUE(page->portGroup().stopTwo()->isChecked());
    EXPECT_TRUE(page->portGroup().portCombo()->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("nameEdit")->isEnabled());
}

TEST_F(ReadBack, LongNameKeepsItsFirst31Characters) {
    modem.state().name = std::string(31, 'n'); // the modem's own limit
    openAndReadBack();
    EXPECT_EQ(page->read().name, std::wstring(31, L'n'));
}

} // namespace

namespace {

// Held outside the tests because a Qt message handler is a plain function and cannot capture a
// local. Each trace test clears it first.
QStringList traced;

// Keeps lines of the AT trace category and drops all other messages while it is installed.
void keepTrace(QtMsgType, const QMessageLogContext& context, const QString& text) {
    if (QLatin1String(context.category) == QLatin1String("vantorell.at")) {
        traced << text;
    }
}

// The trace names the port, and shows each line sent and received with its milliseconds.
TEST_F(ReadBack, AtTraceShowsEveryLineWhenAskedFor) {
    traced.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("vantorell.at.debug=true"));
    const QtMessageHandler previous = qInstallMessageHandler(keepTrace);
    openAndReadBack();
    // Handler and filter are put back before the first ASSERT, which leaves the test on failure
    // and would otherwise let both leak into later tests.
    qInstallMessageHandler(previous);
    QLoggingCategory::setFilterRules(QStringLiteral("vantorell.at.debug=false"));
    // Guards the traced[0] lookups below; three commands sent plus at least one line received make
    // four.
    ASSERT_GE(traced.size(), 4);
    EXPECT_TRUE(traced[0].startsWith(QStringLiteral("COM5 ")));
    EXPECT_TRUE(traced[0].endsWith(QStringLiteral(" ms > AT")));
    EXPECT_TRUE(traced.filter(QStringLiteral(" < ATI1")).size() == 1) << "the echo";
    EXPECT_TRUE(traced.filter(QStringLiteral(" > ATB?")).size() == 1);
}

TEST_F(ReadBack, AtTraceIsSilentByDefault) {
    traced.clear();
    // The handler is installed but no rule is switched on, so an empty list means the category
    // itself kept quiet.
    const QtMessageHandler previous = qInstallMessageHandler(keepTrace);
    openAndReadBack();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(traced.isEmpty());
}

} // namespace
