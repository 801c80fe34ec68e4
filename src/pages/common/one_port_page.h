#pragma once
// A page with one modem on one port (the settings and the connection pages): its session host,
// its port settings group, the read-back at Port Open, and what a lost line or a read-back that
// found no modem does to it. The page adds its controls and what its session's walks mean.

#include "pages/common/modem_page.h"
#include "pages/common/port_settings_group.h"
#include "pages/common/session_host.h"

#include <memory>

class OnePortPage : public ModemPage, protected SessionObserver {
    Q_OBJECT
public:
    ~OnePortPage() override;

    // What the main window calls.
    void refreshPortList();
    // Closes the port and returns the page to its idle look.
    virtual void closeAndReset() = 0;
    void shutdownPage();
    bool portOpened() const { return group_->portOpened; }

    // Sequence timer tick (every 10 ms); tests drive it themselves once the timer is stopped.
    void tick() { host_->tick(); }
    void stopSequenceTimer() { host_->stopTimer(); }

    PortSettingsGroup& portGroup() const { return *group_; }
    SessionHost& host() { return *host_; }
    ModemLink& link() { return host_->link(); }
    // The step the page's walk is at (Idle when none runs), and its sequence mode.
    StepId step() const { return host_->link().stepId(); }
    uint8_t sequenceMode() const { return host_->link().sequenceMode(); }
    ModemSettings& wanted() { return link().wanted(); }
    ModemSettings& read() { return link().read(); }
    bool readBackDone() const { return readBackDone_; }

protected:
    OnePortPage(QWidget* parent, int templateId, std::unique_ptr<ModemPort> port,
                std::unique_ptr<ModemProbe> probe, LinkConfig config);
    // The group's controls; Port Open reads the modem back once `opened` has run.
    void createPortGroup(ControlTable table, const PortGroupIds& ids,
                         std::function<void()> opened = {});
    // Closes the page and says which port was lost and where its walk stopped.
    void endLostLine();
    // A read-back that found no modem, or no address: the box says so and the port closes.
    void failed(const SessionFailure& failure) override;

    std::unique_ptr<ModemProbe> probe_;
    SessionHost* host_;
    PortSettingsGroup* group_ = nullptr;
    bool readBackDone_ = false;
};
