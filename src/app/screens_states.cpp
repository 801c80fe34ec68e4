/*
 * Drives two dialog pages through their visible states and saves a picture of each. A Rig couples
 * one page to one simulated modem and advances both by hand, so the pictures do not depend on real
 * time. Each function follows one session: idle, port opened, read-back finished, then an
 * operation caught midway by a fixed number of ticks or a condition. The order matters, since each
 * state is reached from the one before it.
 */
#include "app/screens_states.h"

#include "app/screens_shots.h"
#include "pages/connection/device_connect_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "platform/bitmap_button.h"
#include "protocol/modem_probe.h"
#include "serial/port_settings_group.h"
#include "sim/air.h"
#include "sim/sim_port.h"

#include <QLineEdit>
#include <QListWidget>
#include <functional>
#include <memory>

namespace {

// The simulated modem answers wherever it is asked.
class AnsweringProbe : public ModemProbe {
public:
    int probe(const std::string&, uint32_t, uint8_t, uint8_t, uint8_t) override {
        return kFoundAtRequested;
    }
};

// Bounds runUntil(), so a condition that is not met cannot hang the tool.
constexpr int kTickLimit = 20000;

// One page on one simulated modem; each tick is one sequence-timer period.
template <class Page>
class Rig {
public:
    explicit Rig(sim::ModemConfig config, sim::Air* air = nullptr)
        : modem_(std::move(config), air) {
        auto port = std::make_unique<sim::SimPort>(modem_);
        // The raw pointer is taken before the port is moved into the page, because run() still has
        // to tick it.
        port_ = port.get();
        page_ =
            std::make_unique<Page>(nullptr, std::move(port), std::make_unique<AnsweringProbe>());
        // With the page's own timer stopped, run() alone moves the sequence on.
        page_->stopSequenceTimer();
        page_->refreshPortList();
    }

    Page& page() { return *page_; }

    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            page_->tick();
            port_->tick();
        }
    }
    // The condition is tested before each tick, so one that already holds costs none. Reaching the
    // limit returns just as success does.
    void runUntil(const std::function<bool()>& done) {
        for (int i = 0; i < kTickLimit && !done(); ++i) {
            run(1);
        }
    }
    void openPort() { page_->portGroup().openButton()->click(); }
    BitmapButton* button(int id) {
        return page_->template findChild<BitmapButton*>(QString::number(id));
    }

private:
    // The port refers to this modem, so the modem is declared first: members are destroyed in
    // reverse order and the page goes before it.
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
    // A few ticks only, to catch the page before the read-back ends.
    rig.run(5);
    shots.save(page, QStringLiteral("settings-reading"));

    // Both are needed: the values are read back and the sequence rests at step 0 before the next
    // command goes out.
    rig.runUntil([&] { return page.readBackDone() && page.steps().step == 0; });
    shots.save(page, QStringLiteral("settings-connected"));

    page.findChild<QLineEdit*>(QStringLiteral("1045"))->setText(QStringLiteral("ATB?"));
    page.transmit();
    rig.run(50);
    shots.save(page, QStringLiteral("settings-terminal"));

    page.findChild<QLineEdit*>(QStringLiteral("1009"))->setText(QStringLiteral("Workshop 2"));
    page.saveSetting();
    rig.run(20);
    shots.save(page, QStringLiteral("settings-saving"));
    rig.runUntil([&] { return !page.busy() && page.steps().step == 0; });
    page.closeAndReset();
}

void saveConnectionStates(Shots& shots) {
    // Declared before the modems that hold its address, so it outlives them.
    sim::Air air;
    air.addStranger({"0001-02-03AB0C", "Phone", false});
    sim::SimModem neighbour(modemCalled("Garden", "0012-6F-00C3D4"), &air);
    Rig<CDeviceConnectDlg> rig(modemCalled("Workshop", "0012-6F-00A1B2"), &air);
    CDeviceConnectDlg& page = rig.page();
    shots.save(page, QStringLiteral("connection-idle"));

    rig.openPort();
    rig.run(5);
    shots.save(page, QStringLiteral("connection-reading"));

    rig.runUntil([&] { return page.readBackDone() && page.steps().step == 0; });
    shots.save(page, QStringLiteral("connection-connected"));

    page.searchDevices();
    // Stops at the first result, while the list is still filling.
    rig.runUntil([&] { return page.resultCount() > 0; });
    shots.save(page, QStringLiteral("connection-searching"));

    rig.runUntil([&] { return page.resultsReady(); });
    rig.run(1);
    shots.save(page, QStringLiteral("connection-results"));

    // Row 0 is the end line, row 1 the header: the first device is row 2.
    page.resultList()->setCurrentRow(2);
    // Selecting a row from code sends no click, so the click is passed on by hand.
    page.rowClicked(2);
    shots.save(page, QStringLiteral("connection-chosen"));

    page.connectToDevice();
    rig.run(20);
    shots.save(page, QStringLiteral("connection-connecting"));
    rig.runUntil([&] { return !page.busy(); });
    page.closeAndReset();
}
