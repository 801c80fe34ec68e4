// A modem that goes away under the settings page's open port: the port closes, the page takes
// its closed look, and one box names the port and the step a running walk had reached.

#include "settings_page_fixture.h"
#include "tests/support/runtime_dir.h"

#include <QLabel>
#include <QLineEdit>

namespace {

using Strings = std::vector<std::string>;

class LostLine : public SettingsPageTest {
protected:
    void expectClosedLook() {
        EXPECT_FALSE(page->portOpened());
        EXPECT_FALSE(port->isOpen());
        EXPECT_FALSE(page->readBackDone());
        EXPECT_TRUE(page->link().idle());
        EXPECT_FALSE(page->busy());
        EXPECT_FALSE(page->noticeShown());
        EXPECT_EQ(page->portGroup().openButton()->look(), kPortOpenAvailable);
        EXPECT_TRUE(page->portGroup().portCombo()->isEnabled());
        EXPECT_FALSE(control<BitmapButton>("saveButton")->isEnabled());
        EXPECT_FALSE(control<QLineEdit>("nameEdit")->isEnabled());
    }
    // Nothing more is sent once the line is gone, however long the page runs.
    void expectSilenceAfter() {
        const size_t sent = port->writes().size();
        run(500);
        EXPECT_EQ(port->writes().size(), sent);
        EXPECT_TRUE(messages().empty());
    }
};

TEST_F(LostLine, DuringTheReadBackSaysWhichStepItReached) {
    pressPortOpen();
    ASSERT_TRUE(runUntil([&] { return commands().size() == 2; })); // "ATI1" sent
    port->unplug();
    step();
    expectClosedLook();
    EXPECT_EQ(messages(), (Strings{"The modem on COM5 was disconnected. The port was closed.\n"
                                   "The read-back stopped at step ListingWait (4)."}));
    expectSilenceAfter();
}

TEST_F(LostLine, DuringASaveEndsTheWaitAndTheNotice) {
    openAndReadBack();
    messages();
    control<QLineEdit>("nameEdit")->setText("Garden");
    page->saveSetting();
    ASSERT_TRUE(runUntil([&] { return commands().back() == "ATN=Garden"; }));
    ASSERT_TRUE(page->busy());
    port->unplug();
    step();
    expectClosedLook();
    EXPECT_EQ(messages(), (Strings{"The modem on COM5 was disconnected. The port was closed.\n"
                                   "The save stopped at step EntryPause (13)."}));
    expectSilenceAfter();
}

TEST_F(LostLine, WhileConnectedSaysOnlyThatThePortClosed) {
    openAndReadBack();
    messages();
    port->unplug();
    step();
    expectClosedLook();
    EXPECT_EQ(messages(), (Strings{"The modem on COM5 was disconnected. The port was closed."}));
    expectSilenceAfter();

    // The choice of port stays.
    EXPECT_EQ(page->portGroup().portCombo()->currentText(), "COM5");
}

// The device watcher's removal notice refills the lists; a page whose open port is no longer
// listed closes it, even when its reader has not noticed anything.
TEST_F(LostLine, TheOpenPortMissingFromARefilledListIsLost) {
    ScopedRuntimeDir runtime;
    runtime.link("COM5", "/dev/null");
    page->refreshPortList();
    openAndReadBack();
    messages();

    page->refreshPortList(); // another device came or went: nothing changes here
    EXPECT_TRUE(page->portOpened());
    EXPECT_TRUE(messages().empty());

    runtime.unlink("COM5");
    page->refreshPortList();
    expectClosedLook();
    EXPECT_EQ(messages(), (Strings{"The modem on COM5 was disconnected. The port was closed."}));
}

// The simulated modem removed and registered again: the page chooses it again and says so,
// and the port stays closed until Port Open.
TEST_F(LostLine, TheModemBackInTheListIsChosenAgainButNotOpened) {
    ScopedRuntimeDir runtime;
    runtime.link("COM203", "/dev/null");
    runtime.link("COM205", "/dev/zero");
    page->refreshPortList();
    QComboBox* combo = page->portGroup().portCombo();
    const int chosen = combo->findText("COM205");
    combo->setCurrentIndex(chosen);
    emit combo->activated(chosen);
    openAndReadBack();
    messages();

    port->unplug();
    runtime.unlink("COM205");
    page->refreshPortList();
    expectClosedLook();
    EXPECT_EQ(messages(), (Strings{"The modem on COM205 was disconnected. The port was closed."}));
    QLabel* status = page->portGroup().statusLabel();
    EXPECT_TRUE(status->isHidden());

    runtime.link("COM207", "/dev/full"); // another device: nothing to say
    page->refreshPortList();
    EXPECT_TRUE(status->isHidden());

    const size_t sent = port->writes().size();
    runtime.link("COM205", "/dev/zero");
    page->refreshPortList();
    EXPECT_EQ(combo->currentText(), "COM205");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "COM205 is back. Press Port Open.");
    EXPECT_FALSE(page->portOpened());
    EXPECT_FALSE(port->isOpen());
    run(100);
    EXPECT_EQ(port->writes().size(), sent);
    EXPECT_TRUE(messages().empty());

    // Port Open, whatever it finds, ends the news.
    pressPortOpen();
    EXPECT_TRUE(status->isHidden());
}

} // namespace
