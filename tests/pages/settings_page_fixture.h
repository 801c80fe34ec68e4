#pragma once
// The Local Device Settings page with real widgets, wired to a simulated modem through the
// port double, in virtual time: each step() is one sequence-timer tick (10 ms).

#include "pages/common/port_settings_group.h"
#include "pages/settings/device_set_dlg.h"
#include "sim/sim_port.h"
#include "support/sim_probe.h"
#include "tests/support/finish_probes.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QComboBox>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

class SettingsPageTest : public testing::Test {
protected:
    explicit SettingsPageTest(sim::ModemConfig config = {}) : modem(std::move(config)) {
        dialogs::setCapture(true);
        buildPage();
        page->portGroup().portCombo()->addItem("COM5");
        page->show();
    }
    // A new page over the simulated modem, its timer driven by the test.
    void buildPage() {
        auto ownPort = std::make_unique<sim::SimPort>(modem);
        auto ownProbe = std::make_unique<SimProbe>(modem);
        port = ownPort.get();
        probe = ownProbe.get();
        page = std::make_unique<CDeviceSetDlg>(nullptr, std::move(ownPort), std::move(ownProbe));
        page->stopSequenceTimer();
    }
    ~SettingsPageTest() override {
        page.reset();
        dialogs::setCapture(false);
    }

    // One tick of the page, then 10 ms of line time.
    void step() {
        page->tick();
        port->tick();
    }
    void run(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            step();
        }
    }
    // Runs until `done` holds; false when it did not within `limit` ticks.
    bool runUntil(const std::function<bool()>& done, int limit = 5000) {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            step();
        }
        return done();
    }
    bool runToIdle(int limit = 5000) {
        return runUntil([&] { return page->step() == StepId::Idle; }, limit);
    }

    void pressPortOpen() {
        page->portGroup().openButton()->click();
        finishProbes(page.get());
    }
    // Opens the port and completes the read-back, address included.
    void openAndReadBack() {
        pressPortOpen();
        ASSERT_TRUE(page->portOpened());
        ASSERT_TRUE(runToIdle());
        ASSERT_TRUE(page->readBackDone());
    }

    // Commands sent since the last clear, without their carriage return.
    std::vector<std::string> commands() const {
        std::vector<std::string> out;
        for (const auto& write : port->writes()) {
            out.push_back(write.bytes.substr(0, write.bytes.size() - 1));
        }
        return out;
    }
    // Tick (10 ms) at which the n-th command since the clear was sent.
    int64_t tickOf(size_t n) const { return port->writes().at(n).atMs / sim::SimPort::kTickMs; }

    std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const auto& message : dialogs::takeMessages()) {
            out.push_back(message.text.toStdString());
        }
        return out;
    }

    template <class T>
    T* control(const char* name) const {
        return page->findChild<T*>(name);
    }

    sim::SimModem modem;
    sim::SimPort* port = nullptr;
    SimProbe* probe = nullptr;
    std::unique_ptr<CDeviceSetDlg> page;
};

// The same with a modem whose memory the test chooses.
inline sim::ModemConfig modemWith(const std::function<void(sim::ModemState&)>& change) {
    sim::ModemConfig config;
    change(config.state);
    return config;
}
