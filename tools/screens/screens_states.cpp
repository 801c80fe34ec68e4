/*
 * Drives the pages against simulated modems and saves a picture at each stage of their work. Each
 * save function builds a rig that holds modem, port and page and stops the page's sequence timer,
 * so that the sequence moves on when run() or runUntil() ticks it. Pictures of passing states come
 * after a fixed number of ticks, those of settled states after a condition on the page holds.
 * Shots writes the pictures and counts the failures, so nothing here looks at the result of a
 * save.
 */
#include "tools/screens/screens_states.h"

#include "app/transcript_window.h"
#include "pages/common/port_settings_group.h"
#include "pages/common/transcript_hub.h"
#include "pages/connection/device_connect_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "protocol/at_commands.h"
#include "protocol/modem_probe.h"
#include "sim/air.h"
#include "sim/sim_port.h"
#include "tools/screens/screens_shots.h"
#include "ui/bitmap_button.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QSettings>
#include <functional>
#include <memory>

namespace {

// The terminal's own example: the modem's address asked for by hand.
void typeAddressQuery(CDeviceSetDlg& page) {
    // The command is handed over with its length, so it needs no terminating zero.
    page.findChild<QLineEdit*>(QStringLiteral("commandEdit"))
        ->setText(QString::fromLatin1(at::kOwnAddress.data(),
                                      static_cast<qsizetype>(at::kOwnAddress.size())));
    page.transmit();
}

// The simulated modem answers wherever it is asked.
class AnsweringProbe : public ModemProbe {
public:
    ProbeResult probe(const std::string&, uint32_t, uint8_t, uint8_t, uint8_t) override {
        // Ignores the port and line settings it is given, so the outcome does not depend on the
        // serial ports of the machine the tool runs on.
        return ProbeResult(kFoundAtRequested);
    }
};

// Bounds runUntil(): a condition that does not come true ends the wait after 20000 ticks, and the
// caller goes on with the page as it then is.
constexpr int kTickLimit = 20000;

// Every picture starts from a page that remembers no port: what an earlier state opened must
// not show in the next one.
void forgetRememberedPorts() {
    // Removes every key of the application's default settings store, not only the remembered
    // ports.
    QSettings().clear();
}

// One page on one simulated modem; each tick is one sequence-timer period.
template <class Page>
class Rig {
public:
    explicit Rig(sim::ModemConfig config, sim::Air* air = nullptr)
        : modem_(std::move(config), air) {
        // The port moves into the page, but run() still has to tick it, so a plain pointer is
        // taken before the move empties the unique_ptr.
        auto port = std::make_unique<sim::SimPort>(modem_);
        port_ = port.get();
        page_ =
            std::make_unique<Page>(nullptr, std::move(port), std::make_unique<AnsweringProbe>());
        // A running timer would advance the sequence in real time, in addition to the ticks
        // counted here.
        page_->stopSequenceTimer();
        // Cleared before the refresh, so that the port list is rebuilt with no remembered port to
        // find.
        forgetRememberedPorts();
        page_->refreshPortList();
    }

    Page& page() { return *page_; }
    sim::SimPort& port() { return *port_; }

    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            // The page acts before its port in each tick, so the port's turn comes after whatever
            // the page has just written.
            page_->tick();
            port_->tick();
        }
    }
    void runUntil(const std::function<bool()>& done) {
        // The condition is tested before each tick, so one that already holds costs no time at
        // all.
        for (int i = 0; i < kTickLimit && !done(); ++i) {
            run(1);
        }
    }
    // Clicks the real button, so the page goes through the same handling as for a user.
    void openPort() { page_->portGroup().openButton()->click(); }
    BitmapButton* button(const char* name) {
        return page_->template findChild<BitmapButton*>(name);
    }

private:
    // Declared before page_ and so destroyed after it: the page owns the port that was made on
    // this modem.
    sim::SimModem modem_;
    sim::SimPort* port_ = nullptr;
    std::unique_ptr<Page> page_;
};

sim::ModemConfig modemCalled(const char* name, const char* address) {
    sim::ModemConfig config;
    config.state.name = name;
    config.state.address = address;
    return config;
}

} // namespace

void saveSettingsStates(Shots& shots) {
    Rig<CDeviceSetDlg> rig(modemCalled("Workshop", "0012-6F-00A1B2"));
    CDeviceSetDlg& page = rig.page();
    shots.save(page, QStringLiteral("settings-idle"));

    rig.openPort();
    // Five ticks are meant to catch the read-back under way; the wait for its end follows the
    // picture.
    rig.run(5);
    shots.save(page, QStringLiteral("settings-reading"));

    // Both parts are needed: the values must have been read and the sequence must have come to
    // rest, or the picture could show a step still running.
    rig.runUntil([&] { return page.readBackDone() && page.step() == StepId::Idle; });
    shots.save(page, QStringLiteral("settings-connected"));

    typeAddressQuery(page);
    rig.run(50);
    shots.save(page, QStringLiteral("settings-terminal"));

    page.findChild<QLineEdit*>(QStringLiteral("nameEdit"))->setText(QStringLiteral("Workshop 2"));
    page.saveSetting();
    rig.run(20);
    shots.save(page, QStringLiteral("settings-saving"));
    // The save runs to its end before the page is closed, so closing does not cut it short.
    rig.runUntil([&] { return !page.busy() && page.step() == StepId::Idle; });
    page.closeAndReset();
}

namespace {

// The sample ports folder's link `name`, removed or made again: a device leaving or arriving.
void samplePort(const char* name, bool present) {
    // The ports folder must already exist, since making a link creates no directories.
    const QString link = QDir(qEnvironmentVariable("XDG_RUNTIME_DIR"))
                             .filePath(QStringLiteral("vantorell/ports/") + name);
    // An old link is removed in either case, because QFile::link() does not replace an existing
    // file. With `present` true the call therefore works whether or not the link was there.
    QFile::remove(link);
    if (present) {
        QFile::link(QStringLiteral("/dev/null"), link);
    }
}

} // namespace

void saveAdapterBackState(Shots& shots) {
    Rig<CDeviceSetDlg> rig(modemCalled("Workshop", "0012-6F-00A1B2"));
    CDeviceSetDlg& page = rig.page();
    page.show(); // shows its values: Port Open takes them from the controls
    QComboBox* ports = page.portGroup().portCombo();
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM4")));
    // Qt sends activated() only for a choice made by the user, not for setCurrentIndex(), so it is
    // emitted by hand for the page to take up the port.
    emit ports->activated(ports->currentIndex());
    rig.openPort();
    page.host().finishProbe();
    rig.runUntil([&] { return page.readBackDone() && page.step() == StepId::Idle; });
    // The line is lost first, then the list is refreshed twice, once with the link gone and once
    // with it back. Without the refresh in between, the list would not be rebuilt while the device
    // is away.
    rig.port().unplug();
    samplePort("COM4", false);
    page.refreshPortList();
    samplePort("COM4", true);
    page.refreshPortList();
    shots.save(page, QStringLiteral("settings-back"));
}

void saveTranscript(Shots& shots) {
    Rig<CDeviceSetDlg> rig(modemCalled("Workshop", "0012-6F-00A1B2"));
    CDeviceSetDlg& page = rig.page();
    // The lines' times in the simulated line's time, as they would be on a real one.
    TranscriptHub::instance().setClock([&rig] { return rig.port().nowMs(); });
    // Made and shown before Port Open, so the window is there when the first lines of the
    // read-back come.
    TranscriptWindow transcript(nullptr);
    transcript.show();
    page.show();
    QComboBox* ports = page.portGroup().portCombo();
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM3")));
    emit ports->activated(ports->currentIndex());
    rig.openPort();
    page.host().finishProbe();
    rig.runUntil([&] { return page.readBackDone() && page.step() == StepId::Idle; });
    typeAddressQuery(page);
    rig.run(50);
    shots.save(transcript, QStringLiteral("transcript"));
    page.closeAndReset();
    // The clock captured the local rig by reference while the hub outlives this function, so it is
    // taken back before the rig is destroyed.
    TranscriptHub::instance().setClock({});
}

void saveConnectionStates(Shots& shots) {
    // Declared first, so that it outlives the two modems that are given its address.
    sim::Air air;
    air.addStranger({"0001-02-03AB0C", "Phone", false});
    // This modem has no page or port of its own; it shares the air so that the search has a second
    // modem to find besides the stranger.
    sim::SimModem neighbour(modemCalled("Garden", "0012-6F-00C3D4"), &air);
    Rig<CDeviceConnectDlg> rig(modemCalled("Workshop", "0012-6F-00A1B2"), &air);
    CDeviceConnectDlg& page = rig.page();
    shots.save(page, QStringLiteral("connection-idle"));

    rig.openPort();
    rig.run(5);
    shots.save(page, QStringLiteral("connection-reading"));

    rig.runUntil([&] { return page.readBackDone() && page.step() == StepId::Idle; });
    shots.save(page, QStringLiteral("connection-connected"));

    page.searchDevices();
    // Stops at the first result, to show the list while the search may still be adding to it; the
    // next wait is for the complete results.
    rig.runUntil([&] { return page.resultCount() > 0; });
    shots.save(page, QStringLiteral("connection-searching"));

    rig.runUntil([&] { return page.resultsReady(); });
    rig.run(1);
    shots.save(page, QStringLiteral("connection-results"));

    // Row 0 is the end line, row 1 the header: the first device is row 2.
    page.resultList()->setCurrentRow(2);
    // Moving the current row is not a click to Qt, so the page's handler is called with the same
    // row.
    page.rowClicked(2);
    shots.save(page, QStringLiteral("connection-chosen"));

    page.connectToDevice();
    rig.run(20);
    shots.save(page, QStringLiteral("connection-connecting"));
    rig.runUntil([&] { return !page.busy(); });
    page.closeAndReset();
}

namespace {

// The pairing page on two simulated modems sharing one air and one clock.
class PairingRig {
public:
    PairingRig()
        : master_(modemCalled("Gate", "0012-6F-00A1B2"), &air_),
          slave_(modemCalled("Barn", "0012-6F-00C3D4"), &air_) {
        auto masterPort = std::make_unique<sim::SimPort>(master_, &clock_);
        auto slavePort = std::make_unique<sim::SimPort>(slave_, &clock_);
        masterPort_ = masterPort.get();
        slavePort_ = slavePort.get();
        page_ =
            std::make_unique<CDeviceParingDlg>(nullptr, std::move(masterPort), std::move(slavePort),
                                               std::make_unique<AnsweringProbe>());
        page_->stopSequenceTimers();
        forgetRememberedPorts();
        page_->refreshPortLists();
    }

    CDeviceParingDlg& page() { return *page_; }

    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            page_->tickMaster();
            page_->tickSlave();
            // The shared clock moves once for both sides, which keeps master and slave at the same
            // moment. Delivery comes after the step, so it works with the new time.
            clock_.advanceMs(sim::SimPort::kTickMs);
            masterPort_->deliver();
            slavePort_->deliver();
        }
    }
    void runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < kTickLimit && !done(); ++i) {
            run(1);
        }
    }
    // The slave side on the last port of its list, so the two sides show different ports.
    void chooseSlavePort() {
        QComboBox* combo = page_->slaveSide().group->portCombo();
        // With three ports in the list this is index 2; an empty list gives -1, which Qt takes as
        // no selection.
        const int last = combo->count() - 1;
        combo->setCurrentIndex(last);
        emit combo->activated(last);
    }
    static bool readBack(const PairingSide& side) { return side.readBackDone && side.link.idle(); }

private:
    // Members are destroyed in reverse order: first the page with its two ports, then the modems,
    // and last the clock and the air whose addresses they were given.
    sim::Air air_;
    sim::SimClock clock_;
    sim::SimModem master_;
    sim::SimModem slave_;
    sim::SimPort* masterPort_ = nullptr;
    sim::SimPort* slavePort_ = nullptr;
    std::unique_ptr<CDeviceParingDlg> page_;
};

} // namespace

void savePairingStates(Shots& shots) {
    PairingRig rig;
    CDeviceParingDlg& page = rig.page();
    shots.save(page, QStringLiteral("pairing-idle"));
    rig.chooseSlavePort();

    PairingSide& master = page.masterSide();
    PairingSide& slave = page.slaveSide();
    master.group->openButton()->click();
    rig.run(5);
    shots.save(page, QStringLiteral("pairing-reading"));

    rig.runUntil([&] { return PairingRig::readBack(master); });
    // The slave opens only after the wait for the master's read-back, so the earlier picture shows
    // the master at work alone. Pairing starts after both waits, as it builds on what was read
    // from each modem.
    slave.group->openButton()->click();
    rig.runUntil([&] { return PairingRig::readBack(slave); });
    shots.save(page, QStringLiteral("pairing-read"));

    page.startPairing();
    rig.run(30);
    shots.save(page, QStringLiteral("pairing-pairing"));

    rig.runUntil([&] { return !page.busy(); });
    shots.save(page, QStringLiteral("pairing-paired"));
    page.closePorts();
}
