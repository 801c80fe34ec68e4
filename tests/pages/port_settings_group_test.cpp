/*
 * Drives the port settings group of a page through its real widgets, with a fake port, a scripted
 * probe and captured dialogs in place of hardware and message boxes. Pressing Port Open starts a
 * probe through the session host; when the host finishes it, the group opens the port, or reports
 * the failure and stays enabled. The group shares the wanted and read settings with the fixture by
 * reference, so the tests look at them directly. Later tests refill the port list and check which
 * port stays chosen.
 */
#include "pages/common/port_list.h"
#include "pages/common/port_settings_group.h"
#include "protocol/messages.h"
#include "res/control_tables.h"
#include "support/fake_port.h"
#include "support/port_ref.h"
#include "tests/support/runtime_dir.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QRadioButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Answers with the result and error set by the test and records the arguments of each call. In
// these tests 0 lets the open go on at the wanted speed, a positive value names another speed, and
// negative values are failures.
struct ScriptedProbe : ModemProbe {
    ProbeResult probe(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                      uint8_t stopBits, uint8_t parity) override {
        calls.push_back({portName, baudRate, byteSize, stopBits, parity});
        // Looked at inside the call, because the cursor is already restored when toggle() returns.
        const QCursor* cursor = QGuiApplication::overrideCursor();
        waitCursorShown = cursor != nullptr && cursor->shape() == Qt::WaitCursor;
        return ProbeResult(result, error);
    }
    struct Call {
        std::string portName;
        uint32_t baudRate;
        uint8_t byteSize, stopBits, parity;
    };
    std::vector<Call> calls;
    int result = 0;
    PortError error;
    bool waitCursorShown = false;
};

// Member order matters: the host is built from page, port and probe, and the group from page,
// settings and host, so each must be declared after what it uses. Destruction runs the other way,
// and the group goes first.
class PortGroup : public testing::Test {
protected:
    PortGroup() {
        dialogs::setCapture(true);
        // The group already holds a reference to wanted here, since members are built before this
        // body runs. The values reach the controls only through showValues().
        wanted.baudIndex = 7;
        wanted.atC = 1;
        group.portCombo()->addItems({"COM12", "COM3"});
        group.showValues(1);
    }
    ~PortGroup() override { dialogs::setCapture(false); }

    // Port Open, its probe finished at once.
    void toggle() {
        group.togglePortOpen();
        host.finishProbe();
    }

    QWidget page;
    ModemSettings wanted, read;
    FakePort port;
    ScriptedProbe probe;
    SessionHost host{&page, std::make_unique<PortRef>(port), probe, LinkConfig{}};
    int closes = 0, opens = 0;
    // What the group is told when it asks whether the page is active. Opening and closing do not
    // change it; a test sets it by hand.
    bool active = false;
    PortSettingsGroup group{&page,
                            res::kSettingsControls,
                            kSettingsPageGroup,
                            wanted,
                            read,
                            host,
                            {[this] { return active; },
                             [this] {
                                 // The group leaves the closing to this callback, which must also
                                 // clear portOpened. Naming group inside its own initialiser works
                                 // because the lambda runs only after construction.
                                 ++closes;
                                 port.close();
                                 group.portOpened = false;
                             },
                             [this] {
                                 ++opens;
                             }}};
};

TEST_F(PortGroup, ControlsCarryTheirNamesAndShowTheWantedValues) {
    EXPECT_EQ(page.findChild<QComboBox*>("portCombo"), group.portCombo());
    EXPECT_EQ(page.findChild<BitmapButton*>("portOpenButton"), group.openButton());
    EXPECT_EQ(group.portCombo()->currentText(), "COM12") << "first entry chosen when none was";
    EXPECT_EQ(group.baudCombo()->currentText(), "115200");
    EXPECT_TRUE(group.flowOn()->isChecked());
    EXPECT_TRUE(group.stopOne()->isChecked());
}

TEST_F(PortGroup, BaudChoiceStoresItsCode) {
    // The codes do not simply follow the index: the first two entries use symbols, and the two
    // digits checked here are the index less two, so 7 gives '5' and 10 gives '8'.
    const struct {
        int index;
        char code;
    } rows[] = {{0, '*'}, {1, '#'}, {7, '5'}, {10, '8'}};
    for (const auto& row : rows) {
        group.baudCombo()->setCurrentIndex(row.index);
        // Qt sends activated only for a choice made by the user, so setCurrentIndex() alone would
        // not count as one.
        emit group.baudCombo()->activated(row.index);
        EXPECT_EQ(wanted.atL, row.code);
        EXPECT_EQ(wanted.baudIndex, row.index);
    }
}

TEST_F(PortGroup, OpenProbesThenOpensAndCopiesWantedIntoRead) {
    group.stopTwo()->click();
    group.parityCombo()->setCurrentIndex(2);
    // A value that no control here sets, so read has to receive more than the line settings to
    // equal wanted.
    wanted.name = L"wanted";
    toggle();
    ASSERT_EQ(probe.calls.size(), 1u);
    EXPECT_EQ(probe.calls[0].portName, "COM12");
    EXPECT_EQ(probe.calls[0].baudRate, 115200u);
    EXPECT_EQ(probe.calls[0].stopBits, 2);
    EXPECT_EQ(probe.calls[0].parity, 2);
    EXPECT_TRUE(probe.waitCursorShown) << "the probe takes up to two seconds";
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // The number is taken from the chosen name, COM12.
    EXPECT_EQ(port.portNumber, 12);
    EXPECT_EQ(port.stopBits, 2);
    EXPECT_TRUE(port.isOpen());
    EXPECT_TRUE(group.portOpened);
    EXPECT_EQ(opens, 1);
    EXPECT_EQ(read, wanted);
    EXPECT_EQ(group.openButton()->look(), kPortOpenActive);
    // While the port is open its settings are locked, but the button stays usable, as it is also
    // the way to close.
    EXPECT_FALSE(group.portCombo()->isEnabled());
    EXPECT_FALSE(group.stopTwo()->isEnabled());
    EXPECT_TRUE(group.openButton()->isEnabled());
}

TEST_F(PortGroup, ModemAtAnotherSpeedSwitchesTheBaudChoice) {
    // The probe's number is not a combo index: 3 comes out as index 5, and the port is then opened
    // at that speed instead of the 115200 first asked for.
    probe.result = 3; // 38400
    toggle();
    EXPECT_EQ(wanted.baudIndex, 5);
    EXPECT_EQ(group.baudCombo()->currentText(), "38400");
    EXPECT_EQ(port.baudRate, 38400u);
}

TEST_F(PortGroup, ProbeFailuresKeepThePortClosed) {
    // The result alone picks the text: -2 gives the same one whatever the error kind, and -3 fails
    // without a message.
    const struct {
        int result;
        PortErrorKind why;
        const char* message;
    } rows[] = {{-1, PortErrorKind::None, msg::kModemNotFound},
                {-2, PortErrorKind::Busy, msg::kFailCreateFile},
                {-2, PortErrorKind::CannotConfigure, msg::kFailCreateFile},
                {-3, PortErrorKind::None, nullptr}};
    for (const auto& row : rows) {
        probe.result = row.result;
        probe.error = {row.why, "/dev/ttyS9", "why"};
        toggle();
        // Taking the messages also empties the store, so each row counts only its own.
        const auto messages = dialogs::takeMessages();
        if (row.message != nullptr) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text.section('\n', 0, 0), row.message);
        } else {
            EXPECT_TRUE(messages.empty());
        }
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(group.portOpened);
        EXPECT_TRUE(group.portCombo()->isEnabled());
        EXPECT_TRUE(group.openButton()->isEnabled());
    }
}

// The port says why it failed; the group shows the fixed text for that reason.
TEST_F(PortGroup, FailedOpenShowsItsTextAndLeavesTheGroupEnabled) {
    // Here the probe succeeds and the port itself fails, either while being prepared or on
    // opening. Unlike in a probe failure, CannotConfigure now gives the thread text.
    const struct {
        bool inPrepare;
        PortErrorKind why;
        const char* message;
    } rows[] = {{true, PortErrorKind::NoEvents, msg::kFailCreateCommInfo},
                {false, PortErrorKind::NoSuchPort, msg::kFailCreateFile},
                {false, PortErrorKind::NoSuchDevice, msg::kFailCreateFile},
                {false, PortErrorKind::Busy, msg::kFailCreateFile},
                {false, PortErrorKind::AccessDenied, msg::kFailCreateFile},
                {false, PortErrorKind::CannotOpen, msg::kFailCreateFile},
                {false, PortErrorKind::CannotConfigure, msg::kFailThread},
                {false, PortErrorKind::ThreadFailed, msg::kFailThread}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.message);
        (row.inPrepare ? port.prepareError : port.openError) = {row.why, {}, "why"};
        toggle();
        const auto messages = dialogs::takeMessages();
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text.section('\n', 0, 0), row.message) << "the fixed text first";
        EXPECT_FALSE(messages[0].text.section('\n', 1).isEmpty()) << "then why";
        EXPECT_FALSE(port.isOpen());
        EXPECT_FALSE(group.portOpened);
        EXPECT_EQ(opens, 0);
        EXPECT_TRUE(group.portCombo()->isEnabled());
        EXPECT_TRUE(group.openButton()->isEnabled());
        // Both are cleared, or the prepare error of the first row could still be set when a later
        // row means to test opening.
        port.prepareError = port.openError = {};
    }
}

TEST_F(PortGroup, TheReasonGoesToStderr) {
    probe.result = -2;
    probe.error = {PortErrorKind::Busy, "/dev/ttyS9", "in use"};
    // Capture has to start before the press, and GetCapturedStderr() ends it, so the second half
    // starts its own.
    testing::internal::CaptureStderr();
    toggle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "vantorell: COM12 (/dev/ttyS9): in use\n");

    // Only the result is reset. The old probe error stays set, yet the line printed next carries
    // the port's reason, and without a device path the brackets are left out.
    probe.result = 0;
    port.openError = {PortErrorKind::NoSuchPort, {}, "no device has this name"};
    testing::internal::CaptureStderr();
    toggle();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "vantorell: COM12: no device has this name\n");
}

TEST_F(PortGroup, PressingWhileActiveClosesInsteadOfOpening) {
    toggle();
    // With this set, the second press takes the closing path and no second probe is made.
    active = true;
    toggle();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(probe.calls.size(), 1u);
}

// The probe runs off the window's thread: Port Open waits for it with the button disabled, and
// closing the page meanwhile gives the open up, whatever the probe then finds.
TEST_F(PortGroup, ClosingWhileTheProbeRunsGivesTheOpenUp) {
    // Called directly instead of through toggle(), which would finish the probe at once and leave
    // no time in between to test.
    group.togglePortOpen();
    EXPECT_TRUE(host.probing());
    EXPECT_FALSE(group.openButton()->isEnabled());
    group.togglePortOpen(); // pressed again while probing: nothing more
    host.close();
    EXPECT_TRUE(group.openButton()->isEnabled());
    // The probe now reports 0, which would otherwise open the port; after the close its answer
    // must be dropped without a message.
    host.finishProbe();
    EXPECT_EQ(probe.calls.size(), 1u);
    EXPECT_FALSE(port.isOpen());
    EXPECT_FALSE(group.portOpened);
    EXPECT_EQ(opens, 0);
    EXPECT_TRUE(dialogs::takeMessages().empty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(PortGroup, NothingHappensWithoutAPortChoice) {
    group.portCombo()->setCurrentIndex(-1);
    toggle();
    EXPECT_TRUE(probe.calls.empty());
}

// Devices coming and going move the chosen port within the sorted list; the next show (a tab
// change) must still pick it, not whatever now sits at its old place.
TEST_F(PortGroup, ARefillKeepsTheChoiceByNameUntilThePortIsGone) {
    ScopedRuntimeDir runtime;
    runtime.link("COM205", "/dev/null");
    runtime.link("COM209", "/dev/zero");
    // The order matters: the list is rebuilt first, then the group is told, so that it can look
    // for its port among the new entries.
    const auto refill = [&] {
        refreshPortList(group.portCombo());
        group.portsRefilled();
    };
    refill();
    const int chosen = group.portCombo()->findText("COM209");
    group.portCombo()->setCurrentIndex(chosen);
    // The signal tells the group that the user made this choice, which is what it must remember by
    // name.
    emit group.portCombo()->activated(chosen);

    // Of the three names, COM209 moves from second to third place; a choice kept by index would
    // now land on COM205.
    runtime.link("COM201", "/dev/full"); // sorts in before the choice
    refill();
    group.showValues(1);
    EXPECT_EQ(group.portCombo()->currentText(), "COM209");
    toggle();
    ASSERT_EQ(probe.calls.size(), 1U);
    EXPECT_EQ(probe.calls[0].portName, "COM209");
    toggle(); // closes

    runtime.unlink("COM209");
    refill();
    group.showValues(1);
    EXPECT_EQ(group.portCombo()->currentIndex(), 0) << "gone: the first port";
}

// After a lost line the group waits for that adapter to leave the list and come back, by its
// identity and whatever COM name it then has; it chooses it and says so, and opens nothing.
TEST_F(PortGroup, ALostAdapterComingBackIsChosenAgainUnderItsNewName) {
    // Fills the combo by hand with an identity per name, so one adapter can appear under different
    // names. The first part of the key stays empty, which leaves the serial number to tell the
    // adapters apart, as the ids are equal.
    QComboBox* combo = group.portCombo();
    const auto list = [&](std::initializer_list<std::pair<const char*, const char*>> ports) {
        combo->clear();
        for (const auto& [name, serial] : ports) {
            combo->addItem(name);
            combo->setItemData(combo->count() - 1, QStringList{{}, serial, "0403", "6001"},
                               kAdapterKeyRole);
        }
        group.portsRefilled();
    };
    QLabel* status = group.statusLabel();
    list({{"COM21", "A1"}, {"COM22", "B2"}});
    combo->setCurrentIndex(1);
    toggle();
    ASSERT_TRUE(group.portOpened);
    // From here the group waits for the adapter that was open, serial B2, not for the name COM22.
    group.lineLost();
    group.portOpened = false;
    port.close();

    list({{"COM21", "A1"}, {"COM22", "B2"}}); // still listed: nothing has come back
    EXPECT_TRUE(status->isHidden());
    list({{"COM21", "A1"}, {"COM22", "C3"}}); // gone; another adapter took its name
    EXPECT_TRUE(status->isHidden());
    // B2 returns as COM23 while COM22 now belongs to C3, so going by the old name would choose the
    // wrong adapter.
    list({{"COM21", "A1"}, {"COM22", "C3"}, {"COM23", "B2"}});
    EXPECT_EQ(combo->currentText(), "COM23");
    EXPECT_FALSE(status->isHidden());
    EXPECT_EQ(status->text(), "COM23 is back. Press Port Open.");
    EXPECT_EQ(status->accessibleName(), "Port Status");
    group.showValues(1); // the next show keeps it
    EXPECT_EQ(combo->currentText(), "COM23");
    EXPECT_EQ(probe.calls.size(), 1u) << "not opened";
    EXPECT_FALSE(port.isOpen());

    // Gone again: the text goes with it. A port chosen by hand ends the wait.
    list({{"COM21", "A1"}});
    EXPECT_TRUE(status->isHidden());
    combo->setCurrentIndex(0);
    // This signal marks the choice as the user's, so B2 coming back below must not take the
    // selection away from COM21.
    emit combo->activated(0);
    list({{"COM21", "A1"}, {"COM23", "B2"}});
    EXPECT_EQ(combo->currentText(), "COM21");
    EXPECT_TRUE(status->isHidden());
}

// 0 means no usable number, both for a name without digits and for one that is too large, such as
// 256.
TEST(PortNumber, TakesTheDigitsAfterCom) {
    EXPECT_EQ(portNumberFromName(L"COM5"), 5);
    EXPECT_EQ(portNumberFromName(L"COM12"), 12);
    EXPECT_EQ(portNumberFromName(L"COM100"), 100);
    EXPECT_EQ(portNumberFromName(L"COM256"), 0);
    EXPECT_EQ(portNumberFromName(L"COM"), 0);
}

} // namespace
