// The pairing page against two simulated modems sharing one air, in virtual ticks: every fixture
// tick runs both sides' timers once, moves the shared clock on by 10 ms and delivers what each
// modem sent by then.

#include "pages/pairing/device_paring_dlg.h"
#include "protocol/messages.h"
#include "sim/air.h"
#include "sim/sim_port.h"
#include "support/fake_port.h"
#include "support/sim_probe.h"
#include "tests/support/finish_probes.h"
#include "tests/support/runtime_dir.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Drives the pairing page through its own controls and checks what it writes, shows and reports.
// build() puts a simulated modem behind each side's LossyPort, hands both ports and the PairProbe
// to the page, and keeps bare pointers to them for the tests. A test usually sets the modem
// configurations, builds, opens and reads both sides, presses Pairing and ticks until the page is
// idle. It then compares the lines recorded in `sent`, the modems' state and the captured dialogs.
// The page's sequence timers are stopped, so its steps advance through tick() and can be checked
// to the exact tick.
constexpr const char* kMasterAddress = "0012-6F-00A1B2";
constexpr const char* kSlaveAddress = "0012-6F-00C3D4";
constexpr int kSlavePortIndex = 1; // "COM4"; the master side keeps "COM3"
constexpr int kPairingAvailable = CDeviceParingDlg::kPairingAvailable;
constexpr int kPairingUnavailable = CDeviceParingDlg::kPairingUnavailable;

// One probe for both sides, as on the page: each port name leads to its own modem, and a port
// that the page already holds open cannot be opened again.
class PairProbe : public ModemProbe {
public:
    // The port is kept as a bare pointer and asked at each probe whether it is open, so it must
    // still exist whenever probe() runs.
    void add(const std::string& portName, sim::SimModem& modem, const ModemPort& heldBy) {
        ports_[portName] = {std::make_shared<SimProbe>(modem), &heldBy};
    }
    ProbeResult probe(const std::string& portName, uint32_t baudRate, uint8_t byteSize,
                      uint8_t stopBits, uint8_t parity) override {
        // Checked before the name is looked up, so a forced answer also serves names that were
        // never added and ports that are already open.
        if (forcedResult) {
            return ProbeResult(*forcedResult);
        }
        const auto found = ports_.find(portName);
        // An unknown name and a held port give the same answer. When the slave side picks COM3
        // while the master side has it open, `heldBy` is the master's port and the probe is
        // refused.
        if (found == ports_.end() || found->second.heldBy->isOpen()) {
            return ProbeResult(kCannotOpen, {PortErrorKind::Busy, {}, "in use"});
        }
        return found->second.modem->probe(portName, baudRate, byteSize, stopBits, parity);
    }
    std::optional<int> forcedResult; // answers every probe when set

private:
    struct Port {
        std::shared_ptr<SimProbe> modem;
        const ModemPort* heldBy = nullptr;
    };
    std::map<std::string, Port> ports_;
};

// A port double that can lose one command on the line: the first one that begins with `lose`.
// `sent` keeps every line the page wrote, lost or not, with the tick it was written at.
class LossyPort : public sim::SimPort {
public:
    using SimPort::SimPort;
    // Each call is taken to carry one whole command with its closing carriage return; both the
    // recording and the match on `lose` rely on that.
    int write(const uint8_t* data, uint32_t count) override {
        std::string line(reinterpret_cast<const char*>(data), count);
        if (isOpen()) {
            // Recorded before the loss is decided, so a lost command still appears in `sent`. The
            // tick is virtual time over the tick length: a write at 930 ms counts as tick 93. The
            // cut removes the carriage return.
            sent.push_back({static_cast<int>(nowMs() / kTickMs), line.substr(0, line.size() - 1)});
        }
        if (!lose.empty() && isOpen() && line.starts_with(lose)) {
            // Emptied at once, so a repeat of the same command gets through. The bytes never reach
            // SimPort::write(), and so the modem hears nothing.
            lose.clear();
            return 1;
        }
        return SimPort::write(data, count);
    }
    struct Line {
        int tick;
        std::string text;
        // Lets a whole recorded run be compared with a table of ticks and texts in one EXPECT_EQ.
        bool operator==(const Line&) const = default;
        friend void PrintTo(const Line& line, std::ostream* out) {
            *out << line.tick << ' ' << line.text;
        }
    };
    std::vector<Line> sent;
    // A prefix, not a whole line: "ATD=" loses the bond command whatever address follows it. Empty
    // means that nothing is lost.
    std::string lose;
};

// The address is the only setting changed; everything else stays at the simulator's defaults,
// which the tests call a factory modem.
sim::ModemConfig modemAt(const char* address) {
    sim::ModemConfig config;
    config.state.address = address;
    return config;
}

// Turns "0012-6F-00A1B2" into "00126F00A1B2", the form in which the page sends an address after
// "ATD=".
std::string plain(std::string address) {
    std::erase(address, '-');
    return address;
}

// Names the rows of a parameterised table by their `name` field.
struct RowName {
    // GoogleTest builds test names from this, so the `name` fields must be unique within a table
    // and free of spaces and punctuation.
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const {
        return row.param.name;
    }
};

// Holds the modems, the air and the clock, and lends them to a page that owns the ports and the
// probe. The configurations are read by build() and so must be changed before it; faults and lossy
// lines are set afterwards, on the objects it made.
class PairingPageTest : public testing::Test {
protected:
    PairingPageTest() { dialogs::setCapture(true); }
    ~PairingPageTest() override {
        // The page goes first, while the modems and the clock its ports refer to still exist and
        // capture is still on. Messages left over are then dropped, so that they do not reach the
        // next test.
        page_.reset();
        dialogs::takeMessages();
        dialogs::setCapture(false);
    }

    // A test that builds twice must reset page_ first: the assignments below destroy the old
    // modems, to which the old page's ports still refer. With onAir false the modems get no air
    // and cannot link with each other.
    void build(bool onAir = true) {
        masterModem_ = std::make_unique<sim::SimModem>(masterConfig_, onAir ? &air_ : nullptr);
        slaveModem_ = std::make_unique<sim::SimModem>(slaveConfig_, onAir ? &air_ : nullptr);
        auto masterOwned = std::make_unique<LossyPort>(*masterModem_, &clock_);
        auto slaveOwned = std::make_unique<LossyPort>(*slaveModem_, &clock_);
        // Taken before ownership moves to the page; these pointers are valid only as long as page_
        // lives.
        masterPort_ = masterOwned.get();
        slavePort_ = slaveOwned.get();
        auto probe = std::make_unique<PairProbe>();
        probe->add("COM3", *masterModem_, *masterPort_);
        probe->add("COM4", *slaveModem_, *slavePort_);
        probe_ = probe.get();
        page_ = std::make_unique<CDeviceParingDlg>(nullptr, std::move(masterOwned),
                                                   std::move(slaveOwned), std::move(probe));
        // Otherwise the real timers could step the page between the fixture's ticks, and no
        // recorded tick could be relied on.
        page_->stopSequenceTimers();
        if (listRegistered_) {
            page_->refreshPortLists(); // as the window fills them at start
            page_->show();
            return;
        }
        for (PairingSide* side : {&master(), &slave()}) {
            side->group->portCombo()->addItems({"COM3", "COM4"});
        }
        page_->show();
        // The master side needs no choice here: a combo box that was empty selects its first item,
        // COM3, when items are added.
        choosePort(slave(), kSlavePortIndex);
    }

    PairingSide& master() { return page_->masterSide(); }
    PairingSide& slave() { return page_->slaveSide(); }
    BitmapButton* pairing() { return page_->pairingButton(); }

    // QComboBox emits activated() for a user's choice and not for setCurrentIndex(), so the signal
    // is sent by hand to reach the page's handler.
    static void choosePort(PairingSide& side, int index) {
        side.group->portCombo()->setCurrentIndex(index);
        emit side.group->portCombo()->activated(index);
    }
    // The button toggles: pressed on an open side, it closes the port. finishProbes() lets a probe
    // started by the click end before the test goes on.
    void pressPortOpen(PairingSide& side) {
        side.group->openButton()->click();
        finishProbes(page_.get());
    }

    // Both sides step at the current time, then the clock moves and the modems deliver. A command
    // written in tick n is therefore stamped n, and its answer can be seen by the page's steps in
    // tick n + 1 at the earliest.
    void tick(int count = 1) {
        for (int i = 0; i < count; ++i) {
            page_->tickMaster();
            page_->tickSlave();
            clock_.advanceMs(sim::SimPort::kTickMs);
            masterPort_->deliver();
            slavePort_->deliver();
        }
    }
    // Uses the same unit as LossyPort::Line::tick, so a value taken here can be compared directly
    // with the recorded lines.
    int now() const { return static_cast<int>(clock_.now / sim::ms(sim::SimPort::kTickMs)); }
    // The condition is tested before each tick, so one that already holds costs no time, and once
    // more at the end, so one met on the last tick still counts. The default limit of 2000 ticks
    // is 20 s of virtual time.
    bool tickUntil(const std::function<bool()>& done, int limit = 2000) {
        for (int i = 0; i < limit && !done(); ++i) {
            tick();
        }
        return done();
    }

    // Both parts are needed: readBackDone is set while the address may still be on its way, and
    // the link goes idle only after that wait.
    static bool readBack(const PairingSide& side) { return side.readBackDone && side.link.idle(); }
    // A failed ASSERT here leaves only this helper, not the calling test, which then runs on with
    // a side that is not ready.
    void openAndRead(PairingSide& side) {
        pressPortOpen(side);
        ASSERT_TRUE(side.portOpened());
        ASSERT_TRUE(tickUntil([&] { return readBack(side); }));
    }
    void readBoth() {
        openAndRead(master());
        openAndRead(slave());
        ASSERT_TRUE(pairing()->isEnabled());
    }
    // Presses Pairing and runs until the page is no longer busy; returns the press tick.
    int pair() {
        // Taken before the click, because the first command goes out within the click itself and
        // is stamped with this very tick.
        const int pressed = now();
        pairing()->click();
        EXPECT_TRUE(page_->busy());
        EXPECT_TRUE(tickUntil([&] { return !page_->busy(); }, 5000));
        return pressed;
    }

    // Lines the page wrote on a side from tick `from` on, without their carriage returns.
    static std::vector<std::string> textsFrom(const LossyPort& port, int from) {
        // With `from` at 0 this returns everything written since the port was built, the read-back
        // included.
        std::vector<std::string> texts;
        for (const auto& line : port.sent) {
            if (line.tick >= from) {
                texts.push_back(line.text);
            }
        }
        return texts;
    }
    static std::vector<LossyPort::Line> timedFrom(const LossyPort& port, int from) {
        std::vector<LossyPort::Line> lines;
        for (const auto& line : port.sent) {
            if (line.tick >= from) {
                // Ticks are counted from `from`: a line sent at tick 593 after a press at tick 500
                // is listed as 93.
                lines.push_back({line.tick - from, line.text});
            }
        }
        return lines;
    }
    // Taking the messages also empties the capture list. Tests use that to discard earlier
    // dialogs, so that a later comparison sees only what came after.
    static std::vector<std::string> messages() {
        std::vector<std::string> texts;
        for (const auto& message : dialogs::takeMessages()) {
            texts.push_back(message.text.toStdString());
        }
        return texts;
    }

    // Declared before the modems and the page, so it is destroyed after the objects that refer to
    // it.
    sim::Air air_;
    sim::SimClock clock_;
    sim::ModemConfig masterConfig_ = modemAt(kMasterAddress);
    sim::ModemConfig slaveConfig_ = modemAt(kSlaveAddress);
    std::unique_ptr<sim::SimModem> masterModem_;
    std::unique_ptr<sim::SimModem> slaveModem_;
    // This and the two pointers below belong to the page; after page_.reset() they dangle until
    // the next build().
    LossyPort* masterPort_ = nullptr;
    LossyPort* slavePort_ = nullptr;
    PairProbe* probe_ = nullptr;
    std::unique_ptr<CDeviceParingDlg> page_;
    // The port lists come from the ports folder instead of two fixed names.
    bool listRegistered_ = false;
};

// Read-back -------------------------------------------------------------------------------------

// At start each side chooses again the port it last opened, with the line settings that opened
// it; neither side takes the other's.
TEST_F(PairingPageTest, EachSideChoosesAgainThePortItLastOpened) {
    const ScopedRuntimeDir runtime;
    runtime.link("COM2", "/dev/full"); // first in the lists: what a side chooses by default
    runtime.link("COM3", "/dev/null");
    runtime.link("COM4", "/dev/zero");
    // The modem's own line settings are set apart from the defaults to suit what is chosen for the
    // slave side further down, where two stop bits are clicked as well.
    slaveConfig_.state.atL = '4'; // 57600 bit/s
    slaveConfig_.state.atK = 1;   // two stop bits
    listRegistered_ = true;
    build();
    auto choose = [](PairingSide& side, const QString& name) {
        choosePort(side, side.group->portCombo()->findText(name));
    };
    choose(master(), "COM3");
    choose(slave(), "COM4");
    // Rate, stop bits and flow control all differ from the master side's, so a mix-up between the
    // two remembered sets would show in the checks below.
    slave().group->baudCombo()->setCurrentIndex(6);
    slave().group->stopTwo()->click();
    slave().group->flowOff()->click();
    openAndRead(master());
    openAndRead(slave());

    // Ports, modems and page are all new after this; what the sides choose now can only come from
    // what was stored outside the page.
    page_.reset();
    build();
    EXPECT_EQ(master().group->portCombo()->currentText(), "COM3");
    EXPECT_EQ(master().group->baudCombo()->currentIndex(), kDefaultBaudIndex);
    EXPECT_TRUE(master().group->stopOne()->isChecked());
    EXPECT_TRUE(master().group->flowOn()->isChecked());
    EXPECT_EQ(slave().group->portCombo()->currentText(), "COM4");
    EXPECT_EQ(slave().group->baudCombo()->currentIndex(), 6);
    EXPECT_TRUE(slave().group->stopTwo()->isChecked());
    EXPECT_TRUE(slave().group->flowOff()->isChecked());
    // Opening again shows that the restored settings really reach the modems, and not just that
    // the controls display them.
    openAndRead(master());
    openAndRead(slave());
    EXPECT_TRUE(pairing()->isEnabled());
}

TEST_F(PairingPageTest, EachSideReadsItsModemAndPairingWaitsForBoth) {
    // A PIN as long as a name shows the master side reading "P" with the name's limits.
    masterConfig_.state.pinCode = std::string(31, '7');
    slaveConfig_.state.pinCode = std::string(31, '7');
    build();

    openAndRead(master());
    EXPECT_EQ(textsFrom(*masterPort_, 0), (std::vector<std::string>{"AT", "ATI1", "ATB?"}));
    EXPECT_EQ(master().addressEdit->text(), kMasterAddress);
    EXPECT_TRUE(master().nameEdit->isEnabled());
    EXPECT_EQ(master().nameEdit->text(), "VANTORELL");
    EXPECT_EQ(master().read.pinCode, std::wstring(31, L'7'));
    // The wanted values start as a copy of what was read, so a pairing programs nothing of its own
    // accord beyond what differs from them or what pairing itself requires.
    EXPECT_EQ(master().wanted, master().read);
    EXPECT_FALSE(pairing()->isEnabled()) << "only one side read";
    EXPECT_EQ(pairing()->look(), kPairingUnavailable);

    // openAndRead() is not used here, because the test has to stop between the end of the listing
    // and the arrival of the address.
    pressPortOpen(slave());
    ASSERT_TRUE(tickUntil([&] { return slave().readBackDone; }));
    EXPECT_FALSE(pairing()->isEnabled()) << "the slave's address is still to come";
    ASSERT_TRUE(tickUntil([&] { return readBack(slave()); }));
    EXPECT_TRUE(pairing()->isEnabled());
    EXPECT_EQ(pairing()->look(), kPairingAvailable);
    EXPECT_EQ(slave().addressEdit->text(), kSlaveAddress);
    // Both modems hold 31 sevens; the slave side keeps 30 of them where the master side kept all
    // 31.
    EXPECT_EQ(slave().read.pinCode, std::wstring(30, L'7'));
    EXPECT_TRUE(messages().empty());
}

TEST_F(PairingPageTest, PairingWaitsForBothAddresses) {
    masterConfig_.latency = sim::ms(600); // its address comes late
    slaveConfig_.state.atE = 0;           // a quick read: "OK" to "AT" at once
    slaveConfig_.state.atQ = 0;
    build();
    pressPortOpen(master());
    // The master side is parked in its address wait first. The 600 ms latency is 60 ticks, and the
    // slave side's whole read-back has to fit into what is left of them.
    ASSERT_TRUE(tickUntil([&] { return master().link.stepId() == StepId::AddressWait; }));
    pressPortOpen(slave());
    ASSERT_TRUE(tickUntil([&] { return readBack(slave()); }));
    // Guards the test itself: had the master's address arrived already, the check on the button
    // below would say nothing.
    ASSERT_EQ(master().link.stepId(), StepId::AddressWait);
    EXPECT_FALSE(pairing()->isEnabled()) << "the master's address is still to come";
    ASSERT_TRUE(tickUntil([&] { return readBack(master()); }));
    EXPECT_TRUE(pairing()->isEnabled());
}

TEST_F(PairingPageTest, PortOpenDuringAReadBackClosesThatSideAndGreysPairing) {
    build();
    readBoth();
    pressPortOpen(master());
    EXPECT_FALSE(master().portOpened());
    EXPECT_FALSE(pairing()->isEnabled());
    EXPECT_EQ(pairing()->look(), kPairingUnavailable);

    pressPortOpen(master());
    // Three ticks put the side well inside its read-back, which the next line confirms, so the
    // following press interrupts a running walk.
    tick(3);
    ASSERT_FALSE(master().link.idle());
    pressPortOpen(master());
    EXPECT_FALSE(master().portOpened());
    EXPECT_FALSE(masterPort_->isOpen());
    EXPECT_TRUE(master().link.idle());
    EXPECT_TRUE(master().group->portCombo()->isEnabled());
    EXPECT_EQ(master().group->openButton()->look(), kPortOpenAvailable);
    // Long enough for a step left over from the interrupted read-back to show itself.
    tick(400);
    EXPECT_FALSE(pairing()->isEnabled());
    EXPECT_TRUE(slave().portOpened()) << "the other side is left alone";
}

TEST_F(PairingPageTest, LeavingTheTabClosesBothSidesAndEmptiesTheEdits) {
    build();
    readBoth();
    // Closing the ports and hiding the page is what leaving the tab comes to; showing it again
    // must find both sides as if never opened.
    page_->closePorts();
    page_->hide();
    page_->show();
    for (PairingSide* side : {&master(), &slave()}) {
        EXPECT_FALSE(side->port->isOpen());
        EXPECT_TRUE(side->group->baudCombo()->isEnabled());
        EXPECT_TRUE(side->addressEdit->text().isEmpty());
        EXPECT_FALSE(side->nameEdit->isEnabled());
    }
    EXPECT_FALSE(pairing()->isEnabled());
}

TEST_F(PairingPageTest, PortInUseByTheOtherSideCannotBeOpened) {
    build();
    pressPortOpen(master());
    choosePort(slave(), 0); // COM3, which the master side holds
    pressPortOpen(slave());
    // PairProbe reports Busy without a device path, so the second line names the chosen port and
    // no particular holder.
    EXPECT_EQ(messages(), std::vector<std::string>{std::string(msg::kFailCreateFile) +
                                                   "\nCOM3 is in use by another program."});
    EXPECT_FALSE(slave().portOpened());
    EXPECT_TRUE(slave().group->openButton()->isEnabled());
}

struct ReadFailure {
    std::string name;
    bool masterSide;
    // Runs after build() and before Port Open is pressed, so it can alter the modem, the port or
    // the probe before any of them is used.
    std::function<void(sim::SimModem&, LossyPort&, PairProbe&)> fault;
    const char* message; // nullptr: none
    friend void PrintTo(const ReadFailure& row, std::ostream* out) { *out << row.name; }
};

class ReadFailureTest : public PairingPageTest, public testing::WithParamInterface<ReadFailure> {};

// Covers failures at three depths: the probe finds no modem, the listing breaks off, or the
// address never comes. In each case the side must end idle, closed and free to choose a port
// again.
TEST_P(ReadFailureTest, NamesTheSideAndLeavesItClosed) {
    const ReadFailure& row = GetParam();
    build();
    PairingSide& side = row.masterSide ? master() : slave();
    row.fault(row.masterSide ? *masterModem_ : *slaveModem_,
              row.masterSide ? *masterPort_ : *slavePort_, *probe_);
    pressPortOpen(side);
    // A failed probe leaves the link with nothing to run, and the condition then holds without a
    // single tick; the other faults have to wait for the read-back to give up.
    ASSERT_TRUE(tickUntil([&] { return side.link.idle(); }));
    // A row without a message expects an empty list, which makes an unexpected dialog a failure
    // too.
    std::vector<std::string> expected;
    if (row.message != nullptr) {
        expected.push_back(row.message);
    }
    EXPECT_EQ(messages(), expected);
    EXPECT_FALSE(side.portOpened());
    EXPECT_FALSE(side.port->isOpen());
    EXPECT_TRUE(side.group->portCombo()->isEnabled());
    EXPECT_FALSE(side.nameEdit->isEnabled());
}

// The forced result would answer for either side, but only the side under test is opened.
void noModem(sim::SimModem&, LossyPort&, PairProbe& probe) {
    probe.forcedResult = ModemProbe::kNotFound;
}
// The probe still succeeds with this fault. The read-back fails later, and the user gets the same
// message as when no modem was found.
void shortListing(sim::SimModem& modem, LossyPort&, PairProbe&) {
    modem.faults().truncateListingAfter = 10;
}
// Losing the last command of the read-back makes the two sides differ: the master side reports a
// failure, while the slave side closes without a message.
void noAddress(sim::SimModem&, LossyPort& port, PairProbe&) {
    port.lose = "ATB?";
}

INSTANTIATE_TEST_SUITE_P(
    Sides, ReadFailureTest,
    testing::Values(ReadFailure{"MasterProbe", true, noModem, msg::kMasterNotFound},
                    ReadFailure{"SlaveProbe", false, noModem, msg::kSlaveNotFound},
                    ReadFailure{"MasterListing", true, shortListing, msg::kMasterNotFound},
                    ReadFailure{"SlaveListing", false, shortListing, msg::kSlaveNotFound},
                    ReadFailure{"MasterAddress", true, noAddress, msg::kMasterFailed},
                    ReadFailure{"SlaveAddress", false, noAddress, nullptr}),
    RowName());

TEST(PairingPageReceive, EveryNotificationDrainsBothRingsMasterFirst) {
    auto masterFake = std::make_unique<FakePort>();
    auto slaveFake = std::make_unique<FakePort>();
    FakePort& masterPort = *masterFake;
    FakePort& slavePort = *slaveFake;
    auto probe = std::make_unique<PairProbe>();
    // Stands in for a modem: each opening succeeds at the requested settings, and both sides can
    // take index 0 because a forced result bypasses the check for a held port.
    probe->forcedResult = ModemProbe::kFoundAtRequested;
    CDeviceParingDlg page(nullptr, std::move(masterFake), std::move(slaveFake), std::move(probe));
    page.stopSequenceTimers();
    for (PairingSide* side : {&page.masterSide(), &page.slaveSide()}) {
        side->group->portCombo()->addItems({"COM3", "COM4"});
        side->group->portCombo()->setCurrentIndex(0);
        side->group->openButton()->click();
        finishProbes(&page);
    }
    // One list per side, with tracing switched on only after both ports are open, so lines from
    // the opening are not in them.
    std::vector<std::string> heard[2];
    for (int i = 0; i < 2; ++i) {
        (i == 0 ? page.masterSide() : page.slaveSide())
            .link.setTrace([&heard, i](StepState::Direction d, std::string_view line) {
                if (d == StepState::Direction::Received) {
                    heard[i].emplace_back(line);
                }
            });
    }
    masterPort.store("OK\r\n"); // written by its reader, whose notification is still to come
    // Only the slave's port notifies. That "OK" is nevertheless heard on the master side shows
    // that this one notification emptied both receive buffers.
    slavePort.receive("AT\r\n");
    EXPECT_EQ(heard[0], std::vector<std::string>{"OK"});
    EXPECT_EQ(heard[1], std::vector<std::string>{"AT"});
}

// Programming -----------------------------------------------------------------------------------

TEST_F(PairingPageTest, ProgrammingKeepsTheStepTimesOfEachSide) {
    masterConfig_.state.atO = 1; // auto-connect off: the master's last entry sends "ATO0"
    build();
    readBoth();
    // Silent modems: every limit is reached by silence alone, so every tick is the table's.
    masterModem_->faults().silent = true;
    // Silenced only now, because the read-backs above need the modems' answers.
    slaveModem_->faults().silent = true;

    // The expected ticks below count from here. On the slave side 93 is 51 + 2 x 21, and 396 is 93
    // + 51 + 12 x 21. On the master side 512 is 459 + 11 + 2 x 21, and 753 is 512 + 31 + 10 x 21.
    // The first "AT" at 884 comes 100 ticks of silence after the 31-tick pause that follows
    // "ATR0".
    const int pressed = now();
    pairing()->click();
    EXPECT_EQ(page_->cursor().shape(), Qt::WaitCursor);
    EXPECT_EQ(master().group->openButton()->look(), kPortOpenUnavailable);
    EXPECT_FALSE(slave().group->baudCombo()->isEnabled());
    EXPECT_FALSE(pairing()->isEnabled());
    ASSERT_TRUE(tickUntil([&] { return !page_->busy(); }, 3000));

    using Line = LossyPort::Line;
    // Slave: "ATQ0", a 51-tick pause, then one 21-tick pass per entry and 51 ticks after a
    // command; a 11-tick pause at the end and the hand-over.
    EXPECT_EQ(
        timedFrom(*slavePort_, pressed),
        (std::vector<Line>{
            {0, "ATQ0"}, {93, "ATD=" + plain(kMasterAddress)}, {396, "ATQ1"}, {459, "ATI1"}}));
    // Master: 11 and 31 ticks instead of 51; "AT" at 100, 200, 300 and 400 ticks of silence
    // after "ATR0" and none at 0; after giving up at 430 the next pass is due at once; "ATO0"
    // is its last entry and is followed by no wait for "OK".
    EXPECT_EQ(timedFrom(*masterPort_, pressed),
              (std::vector<Line>{{459, "ATQ0"},
                                 {512, "ATD=" + plain(kSlaveAddress)},
                                 {753, "ATR0"},
                                 {884, "AT"},
                                 {984, "AT"},
                                 {1084, "AT"},
                                 {1184, "AT"},
                                 {1215, "ATQ1"},
                                 {1267, "ATO0"},
                                 {1310, "ATI1"}}));
    // The page stays busy for 302 ticks after the master's last "ATI1", waiting for a listing that
    // never comes: 1612 ticks, or about 16 s, in all.
    EXPECT_EQ(now() - pressed, 1310 + 302);
    // One dialog covers both sides: a headline, then a line for each side, master first.
    EXPECT_EQ(messages(),
              std::vector<std::string>{std::string(msg::kPairingFailed) + "\n" +
                                       msg::kMasterNotReadBack + "\n" + msg::kSlaveNotReadBack});
    EXPECT_EQ(page_->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(master().group->openButton()->look(), kPortOpenActive);
    EXPECT_EQ(slave().group->openButton()->look(), kPortOpenActive);
    // Both ports remain open after the failure, but pairing is not offered again until an address
    // has been read anew.
    EXPECT_FALSE(pairing()->isEnabled());
    EXPECT_TRUE(master().portOpened() && slave().portOpened());
}

struct PairingCase {
    std::string name;
    // Changes the configurations before the modems are built from them, so the read-back already
    // sees these values.
    std::function<void(sim::ModemConfig& master, sim::ModemConfig& slave)> modems;
    bool onAir;
    // Before Pairing is pressed: edits typed, wanted values changed, lines made lossy.
    std::function<void(PairingPageTest&, CDeviceParingDlg&, LossyPort& master, LossyPort& slave)>
        arrange;
    // The whole conversation on that line from the press on, in order; an extra or missing command
    // fails the row.
    std::vector<std::string> slaveLines;
    std::vector<std::string> masterLines;
    std::string message;
    friend void PrintTo(const PairingCase& row, std::ostream* out) { *out << row.name; }
};

class PairingCaseTest : public PairingPageTest, public testing::WithParamInterface<PairingCase> {
public:
    using PairingPageTest::messages;
};

TEST_P(PairingCaseTest, WritesTheSlaveThenTheMasterAndChecksTheResult) {
    const PairingCase& row = GetParam();
    row.modems(masterConfig_, slaveConfig_);
    build(row.onAir);
    readBoth();
    // Must come after the read-back, which fills the name edits and the wanted values and would
    // overwrite anything set earlier.
    row.arrange(*this, *page_, *masterPort_, *slavePort_);
    const int pressed = pair();

    EXPECT_EQ(textsFrom(*slavePort_, pressed), row.slaveLines);
    EXPECT_EQ(textsFrom(*masterPort_, pressed), row.masterLines);
    // `sent` also holds the read-back, so lines are picked by counting from the end. For factory
    // modems the slave's second last line is "ATQ1" and the master's sixth last is its opening
    // "ATQ0".
    const auto& slaveSent = slavePort_->sent;
    const auto& masterSent = masterPort_->sent;
    // The slave's last programmed entry, then its check; the master's first line.
    EXPECT_LT(slaveSent[slaveSent.size() - 2].tick,
              masterSent[masterSent.size() - row.masterLines.size()].tick)
        << "the master side starts after the slave side's programming";
    EXPECT_EQ(messages(), std::vector<std::string>{row.message});
    EXPECT_TRUE(master().link.idle());
    EXPECT_TRUE(slave().link.idle());
}

void factory(sim::ModemConfig&, sim::ModemConfig&) {}
void nothing(PairingPageTest&, CDeviceParingDlg&, LossyPort&, LossyPort&) {}

// Each side is bonded to the other one's address: the slave is sent "ATD=00126F00A1B2", which is
// the master's.
const std::string kSlaveBond = "ATD=" + plain(kMasterAddress);
const std::string kMasterBond = "ATD=" + plain(kSlaveAddress);

INSTANTIATE_TEST_SUITE_P(
    Pairs, PairingCaseTest,
    testing::Values(
        PairingCase{"FactoryModems",
                    factory,
                    true,
                    nothing,
                    {"ATQ0", kSlaveBond, "ATQ1", "ATI1"},
                    {"ATQ0", kMasterBond, "ATR0", "AT", "ATQ1", "ATI1"},
                    msg::kPairingOk},
        PairingCase{
            "SlavePinReplacedByTheMasters",
            [](sim::ModemConfig&, sim::ModemConfig& slave) { slave.state.pinCode = "1111"; },
            true,
            nothing,
            {"ATQ0", kSlaveBond, "ATP=5827", "ATQ1", "ATI1"},
            {"ATQ0", kMasterBond, "ATR0", "AT", "ATQ1", "ATI1"},
            msg::kPairingOk},
        PairingCase{"NamesTyped",
                    factory,
                    true,
                    [](PairingPageTest&, CDeviceParingDlg& page, LossyPort&, LossyPort&) {
                        // Typed into the edits like a user's input. The new names follow the bond
                        // command as "ATN=" on each side.
                        page.masterSide().nameEdit->setText("KITCHEN");
                        page.slaveSide().nameEdit->setText("GARAGE");
                    },
                    {"ATQ0", kSlaveBond, "ATN=GARAGE", "ATQ1", "ATI1"},
                    {"ATQ0", kMasterBond, "ATN=KITCHEN", "ATR0", "AT", "ATQ1", "ATI1"},
                    msg::kPairingOk},
        // At 9600 bit/s a reply spans two ticks: the wait for "OK" must not poll again while
        // the bytes of the answer to "AT" are still arriving.
        PairingCase{"SlowerLine",
                    [](sim::ModemConfig& master, sim::ModemConfig& slave) {
                        // Both modems are slowed alike, and the expected lines are the same as for
                        // factory modems: one single "AT" after "ATR0".
                        master.state.atL = '1';
                        slave.state.atL = '1';
                    },
                    true,
                    nothing,
                    {"ATQ0", kSlaveBond, "ATQ1", "ATI1"},
                    {"ATQ0", kMasterBond, "ATR0", "AT", "ATQ1", "ATI1"},
                    msg::kPairingOk},
        // Kept apart so that they do not link and answer their listings.
        PairingCase{"AlreadyPaired",
                    [](sim::ModemConfig& master, sim::ModemConfig& slave) {
                        // Bonds, master role and atQ already have their final values, so no
                        // "ATD=", "ATR0" or "ATQ1" is due, nor the "AT" that follows a role
                        // change. What remains is the opening "ATQ0" and the checking "ATI1".
                        master.state.bondAddress = kSlaveAddress;
                        master.state.atR = 0;
                        master.state.atQ = 0;
                        slave.state.bondAddress = kMasterAddress;
                        slave.state.atQ = 0;
                    },
                    false,
                    nothing,
                    {"ATQ0", "ATI1"},
                    {"ATQ0", "ATI1"},
                    msg::kPairingOk},
        // The slave's new line settings leave both modems unreadable on lines still at the old.
        PairingCase{"LineSettingsOnlyOnTheSlave",
                    factory,
                    true,
                    [](PairingPageTest&, CDeviceParingDlg& page, LossyPort&, LossyPort&) {
                        for (PairingSide* side : {&page.masterSide(), &page.slaveSide()}) {
                            // The values are changed for both sides, yet the expected lines carry
                            // "ATK1", "ATL3" and "ATM2" on the slave's side alone.
                            side->wanted.atK = 1;
                            side->wanted.atL = '3';
                            side->wanted.atM = 2;
                        }
                    },
                    {"ATQ0", kSlaveBond, "ATK1", "ATL3", "ATM2", "ATQ1", "ATI1"},
                    {"ATQ0", kMasterBond, "ATR0", "AT", "ATQ1", "ATI1"},
                    std::string(msg::kPairingFailed) + "\n" + msg::kMasterNotReadBack + "\n" +
                        msg::kSlaveNotReadBack},
        PairingCase{"LostSlaveBond",
                    factory,
                    true,
                    [](PairingPageTest&, CDeviceParingDlg&, LossyPort&, LossyPort& slave) {
                        // The lost line is still recorded, so the expected lines match those of a
                        // good pairing. The loss comes to light only in the listing read at the
                        // end, and the message names the setting that was not taken.
                        slave.lose = "ATD=";
                    },
                    {"ATQ0", kSlaveBond, "ATQ1", "ATI1"},
                    {"ATQ0", kMasterBond, "ATR0", "AT", "ATQ1", "ATI1"},
                    std::string(msg::kPairingFailed) + "\n" + msg::kSlaveNotTaken +
                        msg::kSettingBondAddress},
        PairingCase{"LostMasterRole",
                    factory,
                    true,
                    [](PairingPageTest&, CDeviceParingDlg&, LossyPort& master, LossyPort&) {
                        // The walk goes on as if the role had been set, and again it is the final
                        // check that reports the setting.
                        master.lose = "ATR0";
                    },
                    {"ATQ0", kSlaveBond, "ATQ1", "ATI1"},
                    {"ATQ0", kMasterBond, "ATR0", "AT", "ATQ1", "ATI1"},
                    std::string(msg::kPairingFailed) + "\n" + msg::kMasterNotTaken +
                        msg::kSettingRole}),
    RowName());

// A name the modem must not be sent is refused before anything is written, naming its side.
struct RefusedName {
    std::string name;
    bool master;
    std::string text;
    std::string message;
    friend void PrintTo(const RefusedName& row, std::ostream* out) { *out << row.name; }
};

class RefusedNameTest : public PairingPageTest, public testing::WithParamInterface<RefusedName> {};

// Compares the number of lines sent before and after the press, so even a single command written
// to either modem fails the test.
TEST_P(RefusedNameTest, StopsPairingBeforeItStarts) {
    const RefusedName& row = GetParam();
    build();
    readBoth();
    (row.master ? master() : slave()).nameEdit->setText(QString::fromStdString(row.text));
    const size_t masterSent = masterPort_->sent.size();
    const size_t slaveSent = slavePort_->sent.size();
    pairing()->click();
    EXPECT_FALSE(page_->busy());
    EXPECT_EQ(messages(), std::vector<std::string>{row.message});
    // A start that was merely delayed would have written its first command well within these 300
    // ticks.
    tick(300);
    EXPECT_EQ(masterPort_->sent.size(), masterSent);
    EXPECT_EQ(slavePort_->sent.size(), slaveSent);
    EXPECT_TRUE(pairing()->isEnabled()) << "to try again once corrected";
    EXPECT_EQ(master().group->openButton()->look(), kPortOpenActive);
}

INSTANTIATE_TEST_SUITE_P(
    Names, RefusedNameTest,
    testing::Values(RefusedName{"CommaInTheMasterName", true, "KIT,CHEN",
                                "The Master role Device Name must not contain a comma: the "
                                "modem could not report it back."},
                    RefusedName{"CommaInTheSlaveName", false, "GAR,AGE",
                                "The Slave role Device Name must not contain a comma: the "
                                "modem could not report it back."},
                    // A carriage return would end the command early and make the rest a
                    // command of its own.
                    RefusedName{"CarriageReturnInTheSlaveName", false, "GARAGE\rATR0",
                                "The Slave role Device Name must not contain line breaks or "
                                "other control characters."}),
    RowName());

TEST_F(PairingPageTest, FactoryModemsEndBondedAndLinked) {
    build();
    readBoth();
    const int pressed = pair();
    std::printf("pairing of two factory modems: %d ticks\n", now() - pressed);
    EXPECT_EQ(messages(), std::vector<std::string>{msg::kPairingOk});
    // The modem reports the address with its hyphens, although the command carried it without
    // them.
    EXPECT_EQ(masterModem_->state().bondAddress, kSlaveAddress);
    EXPECT_EQ(masterModem_->state().atR, 0);
    EXPECT_EQ(slaveModem_->state().bondAddress, kMasterAddress);
    // The slave is never sent a role command; it keeps the 1 that it started with.
    EXPECT_EQ(slaveModem_->state().atR, 1);
    // Checked on the modems themselves, beyond the page's message: the pair has found each other
    // over the shared air.
    EXPECT_TRUE(masterModem_->linked());
    EXPECT_EQ(masterModem_->peer(), slaveModem_.get());
}

TEST_F(PairingPageTest, PairingIsUsableAgainOnlyAfterANewAddressRead) {
    build(/*onAir=*/false); // unlinked, so both still answer afterwards
    readBoth();
    pair();
    EXPECT_FALSE(pairing()->isEnabled());
    tick(200);
    EXPECT_FALSE(pairing()->isEnabled());
    // This press closes the slave's open port; openAndRead() then opens it afresh. A new read on
    // one side is enough, as the master side is not touched.
    pressPortOpen(slave());
    openAndRead(slave());
    EXPECT_TRUE(pairing()->isEnabled());
}

// A side's modem unplugged: that side closes and says so; the other side keeps its port.
struct UnplugCase {
    std::string name;
    bool master;
    bool duringReadBack;
    std::string message;
    friend void PrintTo(const UnplugCase& row, std::ostream* out) { *out << row.name; }
};

class UnplugTest : public PairingPageTest, public testing::WithParamInterface<UnplugCase> {};

TEST_P(UnplugTest, ClosesThatSideOnlyAndNamesItsPort) {
    const UnplugCase& row = GetParam();
    build();
    PairingSide& lost = row.master ? master() : slave();
    PairingSide& other = row.master ? slave() : master();
    LossyPort& lostPort = row.master ? *masterPort_ : *slavePort_;
    // The other side is read completely first, so that any change in it afterwards must come from
    // the unplugging.
    openAndRead(other);
    if (row.duringReadBack) {
        pressPortOpen(lost);
        // Two lines, "AT" and "ATI1", put the side in its wait for the listing, the step that the
        // expected message names.
        ASSERT_TRUE(tickUntil([&] { return lostPort.sent.size() == 2; })); // "ATI1" sent
    } else {
        openAndRead(lost);
    }
    // Discards whatever was shown so far, leaving only the report of the disconnection to compare.
    messages();
    lostPort.unplug();
    // A single tick has to be enough for the page to notice the loss, close the side and report
    // it.
    tick();
    EXPECT_FALSE(lost.portOpened());
    EXPECT_FALSE(lostPort.isOpen());
    EXPECT_TRUE(lost.link.idle());
    EXPECT_EQ(lost.group->openButton()->look(), kPortOpenAvailable);
    EXPECT_TRUE(lost.group->portCombo()->isEnabled());
    EXPECT_FALSE(lost.nameEdit->isEnabled());
    EXPECT_TRUE(other.portOpened());
    EXPECT_TRUE(other.readBackDone);
    EXPECT_FALSE(pairing()->isEnabled());
    EXPECT_EQ(messages(), std::vector<std::string>{row.message});
    const size_t written = lostPort.sent.size();
    tick(500);
    EXPECT_EQ(lostPort.sent.size(), written);
}

// A loss during the read-back adds a second line with the step it stopped at; a side that was
// merely connected gets the first line alone.
INSTANTIATE_TEST_SUITE_P(
    Sides, UnplugTest,
    testing::Values(UnplugCase{"MasterReadingBack", true, true,
                               "The Master role modem on COM3 was disconnected. The port was "
                               "closed.\nThe read-back stopped at step ListingWait (4)."},
                    UnplugCase{"SlaveConnected", false, false,
                               "The Slave role modem on COM4 was disconnected. The port was "
                               "closed."}),
    RowName());

// The side whose modem came back chooses it again and says so; the other side keeps its own.
TEST_F(PairingPageTest, ASideWhoseModemComesBackChoosesItAgain) {
    const ScopedRuntimeDir runtime;
    runtime.link("COM3", "/dev/null");
    runtime.link("COM4", "/dev/zero");
    listRegistered_ = true;
    build();
    // Both sides have chosen a port, but only the slave side is opened, so the master side shows
    // that a mere choice is left as it was.
    choosePort(master(), master().group->portCombo()->findText("COM3"));
    choosePort(slave(), slave().group->portCombo()->findText("COM4"));
    openAndRead(slave());
    messages();
    slavePort_->unplug();
    // The device goes first and its name in the ports folder after it; the refresh then sees a
    // list without COM4.
    runtime.unlink("COM4");
    page_->refreshPortLists();
    EXPECT_FALSE(slave().portOpened());

    runtime.link("COM4", "/dev/zero");
    page_->refreshPortLists();
    EXPECT_EQ(slave().group->portCombo()->currentText(), "COM4");
    EXPECT_EQ(slave().group->statusLabel()->text(), "COM4 is back. Press Port Open.");
    // The visible text names only the port, so the description tells a screen reader which of the
    // two sides is speaking.
    EXPECT_EQ(slave().group->statusLabel()->accessibleDescription(), "Slave Role");
    // The port is chosen again but not opened; that is left to the user, as the status text says.
    EXPECT_FALSE(slave().portOpened());
    EXPECT_EQ(master().group->portCombo()->currentText(), "COM3");
    EXPECT_TRUE(master().group->statusLabel()->isHidden());
}

struct CloseCase {
    std::string name;
    bool closeMaster;
    // In the timed run with silent modems, tick 200 lies between the slave's "ATD=" at 93 and its
    // "ATQ1" at 396, in the middle of the slave's programming.
    int afterTicks; // after Pairing was pressed
    friend void PrintTo(const CloseCase& row, std::ostream* out) { *out << row.name; }
};

class ClosingDuringPairingTest : public PairingPageTest,
                                 public testing::WithParamInterface<CloseCase> {};

TEST_P(ClosingDuringPairingTest, StopsThePairingAndClearsBusy) {
    const CloseCase& row = GetParam();
    build();
    readBoth();
    pairing()->click();
    tick(row.afterTicks);
    PairingSide& closed = row.closeMaster ? master() : slave();
    PairingSide& other = row.closeMaster ? slave() : master();
    LossyPort& otherPort = row.closeMaster ? *slavePort_ : *masterPort_;
    // Port Open on an open side closes it even while the page is busy, and doing so ends the whole
    // pairing, whichever side it was.
    pressPortOpen(closed);

    EXPECT_FALSE(page_->busy());
    EXPECT_EQ(page_->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(closed.portOpened());
    EXPECT_TRUE(other.link.idle());
    EXPECT_TRUE(other.portOpened());
    EXPECT_EQ(other.group->openButton()->look(), kPortOpenActive);
    const size_t written = otherPort.sent.size();
    // More than the rest of a pairing could take: even the run with silent modems, 1612 ticks
    // long, would have only 1412 left after tick 200.
    tick(1500);
    EXPECT_EQ(otherPort.sent.size(), written) << "nothing more is written";
    EXPECT_EQ(messages(), std::vector<std::string>{msg::kPairingStopped});
    EXPECT_FALSE(pairing()->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Sides, ClosingDuringPairingTest,
                         testing::Values(CloseCase{"MasterWhileSlaveProgrammed", true, 200},
                                         CloseCase{"SlaveWhileSlaveProgrammed", false, 200}),
                         RowName());

// Once the slave side has handed over, its modem is programmed: closing it leaves the master
// side to finish its own programming and check.
TEST_F(PairingPageTest, ClosingTheSlaveSideAfterTheHandOverLetsTheMasterFinish) {
    build();
    readBoth();
    const int pressed = now();
    pairing()->click();
    // The master's programming walk starts with the hand-over, so this is the earliest moment at
    // which the slave side is no longer needed.
    ASSERT_TRUE(tickUntil([&] { return master().link.running(walks::kProgramMaster); }));
    pressPortOpen(slave());
    EXPECT_FALSE(slave().portOpened());
    // Unlike a close during the slave's programming, this one neither stops the pairing nor shows
    // a message.
    EXPECT_TRUE(page_->busy());
    EXPECT_TRUE(messages().empty());

    ASSERT_TRUE(tickUntil([&] { return !page_->busy(); }, 5000));
    // The same six lines as for factory modems whose ports both stay open.
    EXPECT_EQ(textsFrom(*masterPort_, pressed),
              (std::vector<std::string>{"ATQ0", kMasterBond, "ATR0", "AT", "ATQ1", "ATI1"}));
    EXPECT_EQ(masterModem_->state().bondAddress, kSlaveAddress);
    EXPECT_EQ(masterModem_->state().atR, 0);
    // With its port closed, the slave's listing cannot be read back, so its result stays open
    // instead of counting as a failure.
    EXPECT_EQ(page_->pairing().result(PairSide::Slave), CheckResult::NotChecked);
    EXPECT_EQ(messages().size(), 1U);
    EXPECT_EQ(master().group->openButton()->look(), kPortOpenActive);
}

} // namespace
