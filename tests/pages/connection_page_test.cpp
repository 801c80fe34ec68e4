// The Device Connection page against a simulated modem, in virtual ticks: each tick runs the
// page's sequence timer once and then lets 10 ms pass on the port. Commands are checked with
// the tick at which they were sent (tick n = clock time n x 10 ms).

#include "pages/common/port_settings_group.h"
#include "pages/connection/device_connect_dlg.h"
#include "protocol/messages.h"
#include "sim/air.h"
#include "sim/sim_port.h"
#include "support/sim_probe.h"
#include "tests/support/finish_probes.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

constexpr const char* kOwnAddress = "0012-6F-00A1B2";
constexpr const char* kNeighbourAddress = "0012-6F-00C3D4";
constexpr const char* kStrangerAddress = "0001-02-03AB0C";
// Rows are compared as whole text, so the tests rely on the neighbour being reported first and the
// stranger second.
constexpr const char* kNeighbourRow = "1: Garden 0012-6F-00C3D4,S";
constexpr const char* kStrangerRow = "2: Phone 0001-02-03AB0C,N";

// One command and the tick it went out. The defaulted comparison lets a test match a whole
// sequence, order and timing included, with a single EXPECT_EQ.
struct Sent {
    int64_t tick;
    std::string command;
    bool operator==(const Sent&) const = default;
};

// Used by GoogleTest when sequences differ, so a mismatch reads like 103:ATI1.
std::ostream& operator<<(std::ostream& out, const Sent& sent) {
    return out << sent.tick << ":" << sent.command;
}

// Looks and enabled states of Search Devices, Cancel Search and Connect.
struct Buttons {
    int search, cancel, connect;
    bool searchOn, cancelOn, connectOn;
    bool operator==(const Buttons&) const = default;
};

// Prints each look followed by + for enabled or - for disabled: kReady comes out as "187+ 191-
// 193-".
std::ostream& operator<<(std::ostream& out, const Buttons& b) {
    return out << b.search << (b.searchOn ? "+" : "-") << " " << b.cancel
               << (b.cancelOn ? "+" : "-") << " " << b.connect << (b.connectOn ? "+" : "-");
}

// Each constant lists three looks and then three enabled flags, in the order Search, Cancel,
// Connect. Here nothing can be pressed, which holds while the port is closed and again after a
// connect.
constexpr Buttons kIdle{189, 191, 193, false, false, false};
constexpr Buttons kReady{187, 191, 193, true, false, false};
constexpr Buttons kSearching{208, 190, 193, false, true, false};
constexpr Buttons kDeviceChosen{187, 191, 210, true, false, true};
// The state after a click on a row that names no device: Search takes its highlighted look and
// Connect is disabled.
constexpr Buttons kNoDevice{208, 191, 193, true, false, false};
// Differs from kIdle only in Connect's look, 192 against 193, so comparing enabled flags alone
// could not tell the two apart.
constexpr Buttons kConnecting{189, 191, 192, false, false, false};

// The arguments go in as raw modem values. autoConnectOff lands in atO, where 1 means off, and
// quiet lands in atQ, where 1 means no result codes.
sim::ModemState modemState(uint8_t echo, uint8_t quiet, uint8_t role, uint8_t autoConnectOff) {
    sim::ModemState state;
    state.address = kOwnAddress;
    state.atE = echo;
    state.atQ = quiet;
    state.atR = role;
    state.atO = autoConnectOff;
    return state;
}

// The factory slave needs its role and auto-connect changed before it can search, while the quiet
// master needs neither. Both echo commands and start with result codes off.
const sim::ModemState kFactorySlave = modemState(1, 1, 1, 0);
const sim::ModemState kQuietMaster = modemState(1, 1, 0, 1);

sim::ModemConfig neighbourConfig() {
    sim::ModemConfig config;
    config.state.address = kNeighbourAddress;
    config.state.name = "Garden";
    return config; // a discoverable slave, as from the factory
}

// Puts a page on a simulated port and modem that share the air with one neighbour modem and one
// stranger. A test calls makePage() first, since page, port, probe and modem are null until then,
// and moves time only through run() or runUntil().
class ConnectionPage : public ::testing::Test {
protected:
    ConnectionPage() {
        // Message boxes are collected from here on, and messages() hands them to the tests.
        dialogs::setCapture(true);
        air.addStranger({kStrangerAddress, "Phone", false});
    }
    ~ConnectionPage() override {
        // The page goes first, so that a box raised while it is torn down is still captured.
        page.reset();
        dialogs::setCapture(false);
    }

    void makePage(const sim::ModemState& state, sim::Micros inquiryDuration = sim::ms(4000)) {
        sim::ModemConfig config;
        config.state = state;
        config.inquiryDuration = inquiryDuration;
        modem = std::make_unique<sim::SimModem>(config, &air);
        auto ownPort = std::make_unique<sim::SimPort>(*modem);
        auto ownProbe = std::make_unique<SimProbe>(*modem);
        // Raw pointers are taken before ownership moves into the page; afterwards they are the
        // tests' only way to reach the port and the probe.
        port = ownPort.get();
        probe = ownProbe.get();
        page =
            std::make_unique<CDeviceConnectDlg>(nullptr, std::move(ownPort), std::move(ownProbe));
        // With the page's own timer stopped, only run() advances the sequence, which makes the
        // tick numbers repeatable.
        page->stopSequenceTimer();
        // Gives the page a port to open; the same name is expected later in the disconnect
        // message.
        page->portGroup().portCombo()->addItem("COM5");
        page->show();
    }

    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // The page runs before the port's clock moves, so a command sent in this pass carries
            // the current tick. The expected tick tables rest on this order.
            page->tick();
            port->tick();
        }
    }
    // Runs until `done` holds (checked before every tick); false when `limit` ticks ran out.
    bool runUntil(const std::function<bool()>& done, int limit = 10000) {
        // The default limit is 100 s of virtual time, enough to outlast the page's own wait of
        // about 61 s for a silent inquiry.
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            run(1);
        }
        // Checks once more, because the last tick may have made the condition true.
        return done();
    }
    // The port's clock in the same unit as Sent::tick, so the two can be subtracted.
    int64_t now() const { return port->nowMs() / sim::SimPort::kTickMs; }

    void open() {
        page->portGroup().openButton()->click();
        // The probe's outcome has to be in when this returns: ProbeResult checks the messages and
        // the port state without running a tick.
        finishProbes(page.get());
    }
    void openAndReadBack() {
        open();
        // A failed ASSERT leaves only this helper, so the test itself goes on and may report
        // further failures after this one.
        ASSERT_TRUE(runUntil([&] { return page->readBackDone() && page->step() == StepId::Idle; }));
        // Drops boxes raised by the read-back, such as the slave notice, so that a later
        // messages() holds only what the test itself caused.
        dialogs::takeMessages();
    }
    void search() {
        // Cleared before the click, so sent() starts with the search's own commands.
        port->clearWrites();
        button("searchButton")->click();
    }
    void searchToTheEnd() {
        search();
        ASSERT_TRUE(runUntil([&] { return page->resultsReady(); }));
        // One tick more after the results are complete, before the tests look at the step and the
        // buttons.
        run(1);
    }

    // Turns the port's raw writes into commands with ticks. A single trailing carriage return is
    // removed, and the time is divided down to ticks, so a write at 1030 ms counts as tick 103.
    std::vector<Sent> sent() const {
        std::vector<Sent> out;
        for (const auto& write : port->writes()) {
            std::string command = write.bytes;
            if (!command.empty() && command.back() == '\r') {
                command.pop_back();
            }
            out.push_back({write.atMs / sim::SimPort::kTickMs, command});
        }
        return out;
    }
    // For tests where the order of the commands matters but their timing does not.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const Sent& s : sent()) {
            out.push_back(s.command);
        }
        return out;
    }
    // Taking the messages also empties the store, so a second call returns only boxes raised since
    // the first.
    std::vector<QString> messages() {
        std::vector<QString> out;
        for (const auto& m : dialogs::takeMessages()) {
            out.push_back(m.text);
        }
        return out;
    }
    QStringList rows() const {
        QStringList out;
        for (int i = 0; i < page->resultList()->count(); ++i) {
            out << page->resultList()->item(i)->text();
        }
        return out;
    }
    // Sends a real mouse click to the middle of the row, so the list's own click handling is
    // tested too. The row must exist, as its item is used without a check.
    void clickRow(int row) {
        QListWidget* list = page->resultList();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(row)).center());
    }
    BitmapButton* button(const char* name) const { return page->findChild<BitmapButton*>(name); }
    // The values must follow the field order of Buttons: three looks, then three enabled flags.
    Buttons buttons() const {
        const BitmapButton* s = button("searchButton");
        const BitmapButton* c = button("cancelSearchButton");
        const BitmapButton* k = button("connectButton");
        return {s->look(), c->look(), k->look(), s->isEnabled(), c->isEnabled(), k->isEnabled()};
    }

    // Members are destroyed in reverse order, so the page with its port and probe goes before the
    // modem, and both modems go before the air they point to.
    sim::Air air;
    sim::SimModem neighbour{neighbourConfig(), &air};
    std::unique_ptr<sim::SimModem> modem;
    // Owned by the page, as is the probe: both pointers are valid only while the page exists.
    sim::SimPort* port = nullptr;
    SimProbe* probe = nullptr;
    std::unique_ptr<CDeviceConnectDlg> page;
};

// Everything is checked before the port is opened, so the values are the page's defaults and not
// settings read from the modem.
TEST_F(ConnectionPage, StartsIdleWithItsDefaults) {
    makePage(kFactorySlave);
    PortSettingsGroup& group = page->portGroup();
    EXPECT_EQ(page->findChild<QComboBox*>("portCombo"), group.portCombo());
    EXPECT_EQ(page->findChild<QListWidget*>("resultList"), page->resultList());
    EXPECT_EQ(group.portCombo()->currentText(), "COM5");
    EXPECT_EQ(group.baudCombo()->currentText(), "115200");
    EXPECT_EQ(group.parityCombo()->currentText(), "None");
    EXPECT_TRUE(group.flowOn()->isChecked()) << "atC 6 is shown as Enabled";
    EXPECT_TRUE(group.stopOne()->isChecked());
    EXPECT_EQ(group.openButton()->look(), kPortOpenAvailable);
    EXPECT_EQ(buttons(), kIdle);
}

// Read-back ----------------------------------------------------------------------------------

struct ReadBackCase {
    const char* name;
    sim::ModemState state;
    std::vector<Sent> sent;
    // True when the modem reads back as a slave, which makes the page show one box about it.
    bool slaveMessage;
};

// The fixture is already a testing::Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ReadBack : public ConnectionPage, public ::testing::WithParamInterface<ReadBackCase> {};

TEST_P(ReadBack, SendsTheThreeCommandsAndShowsTheModem) {
    makePage(GetParam().state);
    open();
    ASSERT_TRUE(runUntil([&] { return page->readBackDone() && page->step() == StepId::Idle; }));
    // "ATB?" follows "ATI1" by 26 ticks in all three cases (103 to 129, 102 to 128, 2 to 28). Only
    // the wait after the first "AT" depends on the modem's echo and result codes.
    EXPECT_EQ(sent(), GetParam().sent);
    const std::vector<QString> expected = GetParam().slaveMessage
                                              ? std::vector<QString>{msg::kCurrentIsSlave}
                                              : std::vector<QString>{};
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(page->read().address, L"0012-6F-00A1B2");
    // The read-back fills the wanted settings too, so they start out equal to what the modem
    // reported.
    EXPECT_EQ(page->wanted().address, page->read().address);
    EXPECT_EQ(page->read().atE, GetParam().state.atE);
    EXPECT_EQ(page->read().atR, GetParam().state.atR);
    EXPECT_EQ(page->wanted().atR, page->read().atR);
    EXPECT_EQ(page->sequenceMode(), CDeviceConnectDlg::kModeNone);
    EXPECT_EQ(buttons(), kReady);
    EXPECT_EQ(page->portGroup().openButton()->look(), kPortOpenActive);
    EXPECT_FALSE(page->portGroup().portCombo()->isEnabled());
    EXPECT_FALSE(page->portGroup().baudCombo()->isEnabled()) << "stays disabled while open";
    EXPECT_TRUE(page->portGroup().flowOn()->isChecked()) << "the modem's atC 1";
}

// With echo on the "AT" echo leads the buffer, so step 2 ends by its limit (100 silent ticks
// after the echo); a modem that answers "OK" alone ends it at once. "ATB?" follows 20 silent
// ticks after the listing.
INSTANTIATE_TEST_SUITE_P(Modems, ReadBack,
                         ::testing::Values(ReadBackCase{"EchoOnSlave",
                                                        kFactorySlave,
                                                        {{0, "AT"}, {103, "ATI1"}, {129, "ATB?"}},
                                                        true},
                                           ReadBackCase{"EchoOffMaster",
                                                        modemState(0, 1, 0, 0),
                                                        {{0, "AT"}, {102, "ATI1"}, {128, "ATB?"}},
                                                        false},
                                           ReadBackCase{"EchoOffResultCodes",
                                                        modemState(0, 0, 0, 1),
                                                        {{0, "AT"}, {2, "ATI1"}, {28, "ATB?"}},
                                                        false}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(ConnectionPage, ListingTwiceMissingClosesThePortWithNotFound) {
    makePage(kFactorySlave);
    // The probe is made to succeed, because the modem is silent: a real probe would fail first and
    // the read-back's retry would not be reached.
    probe->forced = 0;
    modem->faults().silent = true;
    open();
    ASSERT_TRUE(runUntil([&] { return !page->portOpened(); }));
    // 100 silent ticks for "AT", 300 for the listing, once more from "AT", then the box; the
    // port is closed at the next tick.
    EXPECT_EQ(sent(), (std::vector<Sent>{{0, "AT"}, {102, "ATI1"}, {404, "AT"}, {506, "ATI1"}}));
    EXPECT_EQ(messages(), std::vector<QString>{msg::kModemNotFound});
    // The second "ATI1" went out at 506 and the closed port is seen 303 ticks later. The first
    // wait took 302 ticks, from 102 to the retry at 404.
    EXPECT_EQ(now(), 809);
    EXPECT_EQ(page->step(), StepId::Idle);
    EXPECT_EQ(buttons(), kIdle);
    EXPECT_EQ(page->portGroup().openButton()->look(), kPortOpenAvailable);
    EXPECT_TRUE(page->portGroup().portCombo()->isEnabled());
}

TEST_F(ConnectionPage, AddressMissingClosesThePortWithFailed) {
    makePage(kFactorySlave);
    open();
    // Silence starts only after the listing has come in, so "ATB?" is the one command left
    // unanswered.
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::AddressPause; }));
    modem->faults().silent = true;
    ASSERT_TRUE(runUntil([&] { return !page->portOpened(); }));
    // Unlike a missing listing, a missing address is not asked for again.
    EXPECT_EQ(commands(), (std::vector<std::string>{"AT", "ATI1", "ATB?"}));
    EXPECT_EQ(messages(), std::vector<QString>{msg::kModemFailed});
    EXPECT_EQ(now() - sent().back().tick, 103) << "101 silent ticks, then the close";
    EXPECT_FALSE(page->readBackDone());
}

struct ProbeCase {
    const char* name;
    // A value replaces the probe's result, with -1 for not found and -2 for a port that cannot be
    // opened. Without a value the simulated modem is really probed.
    std::optional<int> forced;
    char modemBaudCode;
    const char* message;
    uint32_t openedAt; // 0: stays closed
};

class ProbeResult : public ConnectionPage, public ::testing::WithParamInterface<ProbeCase> {};

TEST_P(ProbeResult, DecidesWhetherAndHowThePortOpens) {
    sim::ModemState state = kFactorySlave;
    state.atL = GetParam().modemBaudCode;
    makePage(state);
    probe->forced = GetParam().forced;
    open();
    std::vector<QString> expected;
    if (GetParam().message != nullptr) {
        expected.push_back(GetParam().message);
    }
    // No tick has run yet, so any box here comes from the probe and not from the read-back.
    EXPECT_EQ(messages(), expected);
    EXPECT_EQ(page->portOpened(), GetParam().openedAt != 0);
    if (GetParam().openedAt != 0) {
        // Both the line and the combo box must follow the speed that was found, here 38400 instead
        // of the default 115200.
        EXPECT_EQ(port->line().baud, GetParam().openedAt);
        EXPECT_EQ(page->portGroup().baudCombo()->currentText().toUInt(), GetParam().openedAt);
        // Being open is not enough: the modem must also answer at that speed, and the read-back
        // normally needs only about 130 ticks.
        ASSERT_TRUE(runUntil([&] { return page->readBackDone(); }, 400));
    } else {
        EXPECT_EQ(page->step(), StepId::Idle);
        EXPECT_EQ(buttons(), kIdle);
        EXPECT_TRUE(page->portGroup().portCombo()->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Results, ProbeResult,
    ::testing::Values(ProbeCase{"NotFound", -1, '5', msg::kModemNotFound, 0},
                      ProbeCase{"CannotOpen", -2, '5', msg::kFailCreateFile, 0},
                      ProbeCase{"ModemAt38400", std::nullopt, '3', nullptr, 38400},
                      ProbeCase{"ModemAt4800", std::nullopt, '0', msg::kModemNotFound, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// Search -------------------------------------------------------------------------------------

TEST_F(ConnectionPage, MasterWithoutAutoConnectOnlyTurnsResultCodesOn) {
    // A slave gets "ATR0" and "ATO1" between the two "ATQ0". Here those two passes send nothing
    // but still take their pauses, so the second "ATQ0" comes 187 ticks after the first instead of
    // about 63.
    makePage(kQuietMaster);
    openAndReadBack();
    run(10);
    const int64_t clicked = now();
    search();
    EXPECT_EQ(buttons(), kSearching);
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::InquiryWait; }));
    // Five passes of one pause each, whether they send or not, then a short pause: about 3 s.
    EXPECT_EQ(sent(),
              (std::vector<Sent>{
                  {clicked + 63, "ATQ0"}, {clicked + 250, "ATQ0"}, {clicked + 313, "ATF?"}}));
    EXPECT_EQ(rows(), QStringList{"Inquiry Results:"}) << "no message rows";
    EXPECT_EQ(messages(), std::vector<QString>{});
}

TEST_F(ConnectionPage, InquiryResultsAreListedUnderTheirHeaderAndEndLines) {
    makePage(kQuietMaster);
    openAndReadBack();
    searchToTheEnd();
    // Header, end and message lines are put in at the top, while device rows are added at the
    // bottom. That is why the end line stands above the header and device 1 is at row 2.
    EXPECT_EQ(rows(),
              (QStringList{"Inquiry End.", "Inquiry Results:", kNeighbourRow, kStrangerRow}))
        << "the echo \"ATF?\" (a short line) is not listed";
    EXPECT_EQ(page->resultCount(), 2);
    // Devices are numbered from 1, and the address is kept without its hyphens, the form that
    // "ATD=" sends.
    EXPECT_EQ(page->deviceAddress(1), L"00126F00C3D4");
    EXPECT_EQ(page->deviceAddress(2), L"00010203AB0C");
    EXPECT_EQ(buttons(), kReady);
    EXPECT_EQ(page->step(), StepId::Idle);
    EXPECT_EQ(page->sequenceMode(), CDeviceConnectDlg::kModeDeviceSearch);
}

TEST_F(ConnectionPage, SlaveIsMadeMasterAndAutoConnectSwitchedOffFirst) {
    makePage(kFactorySlave);
    openAndReadBack();
    run(10);
    // Both "ATR0" and "ATO1" are followed by "AT" after 152 ticks and by the next command 12 ticks
    // later: 126, 278, 290 and then 290, 442, 454.
    const int64_t clicked = now();
    search();
    // The first OK wait belongs to the role change, so the auto-connect row must not be there yet.
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::OkWait; }));
    EXPECT_EQ(rows(), QStringList{msg::kSetMasterRow});
    ASSERT_TRUE(runUntil([&] { return rows().size() == 2; }));
    EXPECT_EQ(rows(), (QStringList{msg::kDisableAutoConnectRow, msg::kSetMasterRow}));
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::InquiryWait; }));
    EXPECT_EQ(rows(), QStringList{"Inquiry Results:"}) << "the message rows went with \"ATF?\"";
    // The "OK" to "ATR0" arrives during the pause; the OK wait then polls at its 100th tick.
    EXPECT_EQ(sent(), (std::vector<Sent>{{clicked + 63, "ATQ0"},
                                         {clicked + 126, "ATR0"},
                                         {clicked + 278, "AT"},
                                         {clicked + 290, "ATO1"},
                                         {clicked + 442, "AT"},
                                         {clicked + 454, "ATQ0"},
                                         {clicked + 517, "ATF?"}}));
    // Asks the simulated modem itself, which shows that the commands took effect and were not
    // merely sent.
    EXPECT_EQ(modem->state().atR, 0);
    EXPECT_EQ(modem->state().atO, 1);
    ASSERT_TRUE(runUntil([&] { return page->resultsReady(); }));
    EXPECT_EQ(page->resultCount(), 2);
}

TEST_F(ConnectionPage, SilentInquiryGivesUpAfterAMinuteKeepingTheSearchingLook) {
    // The inquiry would last 20000 ticks, far beyond the page's limit, so no device line arrives
    // before it gives up.
    makePage(kQuietMaster, sim::ms(200000));
    openAndReadBack();
    search();
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::InquiryWait; }));
    const int64_t inquiry = sent().back().tick;
    ASSERT_TRUE(runUntil([&] { return page->step() == StepId::Idle; }));
    // The header line resets the silence count; the 6101st silent tick (inquiry + 6102) gives up.
    EXPECT_EQ(now(), inquiry + 6103);
    EXPECT_EQ(rows(), QStringList{"Inquiry Results:"});
    EXPECT_EQ(buttons(), kSearching);
    EXPECT_FALSE(page->resultsReady());

    port->clearWrites();
    // The sequence is already idle, yet Cancel is the only button enabled. It has to work in this
    // state, or Search could not be reached again.
    button("cancelSearchButton")->click();
    run(1);
    EXPECT_EQ(buttons(), kReady);
    EXPECT_EQ(commands(), std::vector<std::string>{"AT"});
}

TEST_F(ConnectionPage, CancelDuringTheInquiryKeepsTheRowsSoFar) {
    makePage(kQuietMaster);
    openAndReadBack();
    search();
    ASSERT_TRUE(runUntil([&] { return page->resultCount() == 1; }));
    // No end line has come yet, so the header is row 0 and device 1 is row 1; after a finished
    // search device 1 is at row 2.
    clickRow(1);
    EXPECT_EQ(buttons(), kSearching) << "no choice while the search runs";
    port->clearWrites();
    button("cancelSearchButton")->click();
    run(1);
    EXPECT_EQ(page->step(), StepId::Idle);
    EXPECT_EQ(buttons(), kReady);
    EXPECT_EQ(commands(), std::vector<std::string>{"AT"});
    // Five seconds outlast the four-second inquiry, so a search still running in the modem would
    // have added the second device by now.
    run(500);
    EXPECT_EQ(rows(), (QStringList{"Inquiry Results:", kNeighbourRow}))
        << "the modem's search ended with the new command";
    clickRow(1);
    EXPECT_EQ(buttons(), kDeviceChosen);
    EXPECT_EQ(page->deviceNumber(), 1);
}

TEST_F(ConnectionPage, RowsChooseByTheirNumber) {
    makePage(kQuietMaster);
    openAndReadBack();
    // Called directly because the list has no row to click yet; it must leave the buttons alone.
    page->rowClicked(0); // before any search
    EXPECT_EQ(buttons(), kReady);
    searchToTheEnd();
    // The order of the clicks matters. Rows 2 and 3 are devices and leave Search at look 187; rows
    // 1 and 0 are the header and end lines and turn it to 208, which the last pick then keeps.
    // Device 0 means none chosen.
    const struct {
        int row;
        Buttons looks;
        int device;
    } clicks[] = {{2, kDeviceChosen, 1},
                  {3, kDeviceChosen, 2},
                  {1, kNoDevice, 0},
                  {0, kNoDevice, 0},
                  // Search Devices keeps its highlighted face, and stays enabled.
                  {2, {208, 191, 210, true, false, true}, 1}};
    for (const auto& click : clicks) {
        clickRow(click.row);
        EXPECT_EQ(buttons(), click.looks) << "row " << click.row;
        EXPECT_EQ(page->deviceNumber(), click.device) << "row " << click.row;
    }
}

// Eleven devices: rows 9 and up are listed, but "10: ..." must not choose device 1, and a row
// whose address is not twelve hexadecimal digits chooses nothing.
TEST_F(ConnectionPage, OnlyNumberedRowsWithAnAddressChoose) {
    makePage(kQuietMaster);
    air.addStranger({"0012-6F-00ZZZZ", "Odd", false});
    for (int i = 4; i <= 11; ++i) {
        // Adding 10 keeps the number at two digits, so the addresses stay twelve digits long:
        // device 8 ends in 000018 and device 11 in 000021.
        air.addStranger({"0001-02-0000" + std::to_string(10 + i), "Phone", false});
    }
    openAndReadBack();
    searchToTheEnd();
    ASSERT_EQ(page->resultCount(), 11);
    const QStringList listed = rows();
    // Eleven devices plus the header and end lines. Device n is therefore at row n + 1, and the
    // ASSERT protects the index 12 used below.
    ASSERT_EQ(listed.size(), 13);
    EXPECT_EQ(listed[4], "3: Odd 0012-6F-00ZZZZ,N");
    EXPECT_EQ(listed[12], "11: Phone 0001-02-000021,N");
    EXPECT_EQ(page->deviceAddress(8), L"000102000018");
    // Row 9 is device 8, the highest that can be chosen; rows 10 to 12 are devices 9 to 11 and
    // choose nothing. Valid picks come before invalid ones, so a choice that was not cleared would
    // show.
    const struct {
        int row;
        int device;
    } clicks[] = {{11, 0}, {2, 1}, {4, 0}, {9, 8}, {10, 0}, {12, 0}, {1, 0}};
    for (const auto& click : clicks) {
        clickRow(click.row);
        EXPECT_EQ(page->deviceNumber(), click.device) << rows()[click.row].toStdString();
        EXPECT_EQ(buttons().connectOn, click.device != 0) << rows()[click.row].toStdString();
    }
}

TEST_F(ConnectionPage, LeavingTheTabWhileSearchingClosesThePort) {
    makePage(kQuietMaster);
    openAndReadBack();
    search();
    ASSERT_TRUE(runUntil([&] { return page->resultCount() == 1; }));
    page->closeAndReset();
    // Hiding and showing stands for leaving the tab and coming back, which must not bring back the
    // old state.
    page->hide();
    page->show();
    EXPECT_FALSE(port->isOpen());
    EXPECT_EQ(page->step(), StepId::Idle);
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_EQ(buttons(), kIdle);
    EXPECT_EQ(page->portGroup().openButton()->look(), kPortOpenAvailable);
    EXPECT_TRUE(page->portGroup().portCombo()->isEnabled());
    EXPECT_FALSE(page->resultsReady()) << "a click in the emptied list must not enable Search";
    port->clearWrites();
    // Longer than the inquiry limit of about 6100 ticks, so any step left running would have had
    // time to send something.
    run(7000);
    EXPECT_TRUE(port->writes().empty());
}

TEST_F(ConnectionPage, AModemUnpluggedWhileSearchingClosesThePortAndSaysWhere) {
    makePage(kQuietMaster);
    openAndReadBack();
    search();
    ASSERT_TRUE(runUntil([&] { return page->resultCount() == 1; }));
    port->unplug();
    // A single tick must be enough for the page to notice the loss and clean up.
    run(1);
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(page->portOpened());
    EXPECT_EQ(page->step(), StepId::Idle);
    EXPECT_EQ(buttons(), kIdle);
    EXPECT_EQ(page->portGroup().openButton()->look(), kPortOpenAvailable);
    EXPECT_TRUE(page->portGroup().portCombo()->isEnabled());
    EXPECT_EQ(messages(),
              (std::vector<QString>{"The modem on COM5 was disconnected. The port was closed.\n"
                                    "The search stopped at step InquiryWait (16)."}));
    port->clearWrites();
    // Also shows that the loss is reported once: no second box appears however long the page goes
    // on ticking.
    run(7000);
    EXPECT_TRUE(port->writes().empty());
    EXPECT_TRUE(messages().empty());
}

// A lost line leaves a gap in the numbering: a row's number and its address stay together.
TEST_F(ConnectionPage, ARowKeepsItsOwnAddressWhenAnEarlierLineIsLost) {
    makePage(kQuietMaster);
    openAndReadBack();
    // Which line is the seventh depends on what the modem sends before the results. If a changed
    // command sequence makes it drop another line, the check for the neighbour's row below fails.
    modem->faults().dropEveryNthLine = 7; // loses "1: Garden ..." and nothing after it
    searchToTheEnd();
    modem->faults().dropEveryNthLine = 0;
    ASSERT_FALSE(rows().contains(kNeighbourRow));
    // Looked up by text, because a lost line shifts the positions; a missing row gives -1, which
    // the next check stops.
    const auto phone = static_cast<int>(rows().indexOf(kStrangerRow));
    ASSERT_GE(phone, 0);
    // One row is listed but its device number is 2, so the count must not be taken for the highest
    // number.
    EXPECT_EQ(page->resultCount(), 1);
    clickRow(phone);
    EXPECT_EQ(page->deviceNumber(), 2);
    EXPECT_EQ(buttons(), kDeviceChosen);
    EXPECT_EQ(page->deviceAddress(2), L"00010203AB0C");
    EXPECT_TRUE(page->deviceAddress(1).empty()) << "no row shows device 1";
}

// Connect ------------------------------------------------------------------------------------

TEST_F(ConnectionPage, ConnectWritesTheAddressAndLetsTheModemConnect) {
    // This modem was read with atQ 1, so connecting ends with "ATQ1", which undoes the "ATQ0" of
    // the search.
    makePage(kFactorySlave);
    openAndReadBack();
    searchToTheEnd();
    clickRow(2);
    run(20);
    const int64_t clicked = now();
    port->clearWrites();
    button("connectButton")->click();
    // Checked before any tick, so the click itself must lock the page rather than the first step
    // of the sequence.
    EXPECT_EQ(buttons(), kConnecting);
    EXPECT_TRUE(page->busy());
    EXPECT_EQ(page->cursor().shape(), Qt::WaitCursor);
    clickRow(1);
    EXPECT_EQ(buttons(), kConnecting) << "no choice while connecting";
    ASSERT_TRUE(runUntil([&] { return !page->busy(); }));
    // The search left result codes on, so "ATO0" is confirmed at the first poll; the link then
    // comes up and the modem passes the last "ATQ1" through to the other side.
    EXPECT_EQ(sent(), (std::vector<Sent>{{clicked + 62, "ATD=00126F00C3D4"},
                                         {clicked + 125, "ATO0"},
                                         {clicked + 277, "AT"},
                                         {clicked + 289, "ATQ1"},
                                         {clicked + 352, "ATQ1"}}));
    EXPECT_EQ(messages(), std::vector<QString>{msg::kConnectModem});
    // Search and Connect stay disabled although the port is still open, unlike after a search,
    // when the buttons return to kReady.
    EXPECT_EQ(buttons(), kIdle);
    EXPECT_EQ(page->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(page->portOpened());
    EXPECT_TRUE(page->readBackDone());
    EXPECT_FALSE(page->resultsReady());
    // Three more seconds pass, and the link must still be up afterwards.
    run(300);
    // Comparing with the neighbour shows that the address from the chosen row reached the right
    // modem.
    EXPECT_EQ(modem->peer(), &neighbour);
    EXPECT_TRUE(modem->inDataMode());
}

TEST_F(ConnectionPage, ConnectRestoresResultCodesOfTheReadBack) {
    // Result codes were on at the read-back (atQ 0), so the last two commands are "ATQ0" here and
    // not "ATQ1".
    makePage(modemState(1, 0, 0, 1));
    openAndReadBack();
    searchToTheEnd();
    // Row 3 is device 2, the stranger, so the sequence has to finish without a link coming up.
    clickRow(3);
    port->clearWrites();
    button("connectButton")->click();
    ASSERT_TRUE(runUntil([&] { return !page->busy(); }));
    const std::vector<std::string> expected{"ATD=00010203AB0C", "ATO0", "AT", "ATQ0", "ATQ0"};
    EXPECT_EQ(commands(), expected);
    // The address was sent as twelve plain digits; the modem keeps it in the hyphenated form.
    EXPECT_EQ(modem->state().bondAddress, kStrangerAddress);
    EXPECT_FALSE(modem->linked()) << "strangers never link";
}

TEST_F(ConnectionPage, LeavingTheTabWhileConnectingDropsTheWaitCursor) {
    makePage(kQuietMaster);
    openAndReadBack();
    searchToTheEnd();
    clickRow(2);
    button("connectButton")->click();
    // By the timing of the full connect, 100 ticks fall between "ATD=" at about 62 and "ATO0" at
    // about 125, so the sequence is cut off midway.
    run(100);
    ASSERT_TRUE(page->busy());
    // The sequence will not reach its own end now, so the reset has to clear the busy state and
    // the cursor itself.
    page->closeAndReset();
    EXPECT_FALSE(page->busy());
    EXPECT_EQ(page->cursor().shape(), Qt::ArrowCursor);
    EXPECT_FALSE(port->isOpen());
}

} // namespace
