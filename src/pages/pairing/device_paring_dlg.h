#pragma once
// The "Device Pairing" page (template 131), the second tab of the main window: two modems at
// once, each on its own port. The left half is the master-role side, the right half the
// slave-role side; each reads its modem when its port opens, and once both have been read the
// Pairing button programs the slave-role modem and then the master-role modem so that each is
// bonded to the other. Afterwards both modems are read back to confirm that the settings took.

#include "engine/pairing.h"
#include "engine/settings_schema.h"
#include "pages/common/modem_page.h"
#include "pages/common/port_settings_group.h"
#include "pages/common/session_host.h"
#include "serial/serial_factory.h"

#include <memory>

class BitmapButton;
class CDeviceParingDlg;
class QLineEdit;

enum class PairingRole { Master, Slave };

// One side of the page: its session host (port, session, timer), its controls, and what its
// session says, passed on to the page with the side named.
struct PairingSide : SessionObserver {
    PairingSide(CDeviceParingDlg& owner, PairingRole sideRole, SessionHost* sideHost)
        : page(owner), role(sideRole), host(*sideHost), port(&host.port()), link(host.link()),
          wanted(link.wanted()), read(link.read()) {
        host.setObserver(this);
    }

    bool isMaster() const { return role == PairingRole::Master; }
    PairSide side() const { return isMaster() ? PairSide::Master : PairSide::Slave; }
    bool portOpened() const { return group->portOpened; }

    void settingsRead(WalkId walk) override;
    void addressRead() override;
    void written(WalkId walk) override;
    void checkAsked() override;
    void checked(bool listed) override;
    void linkSeen() override;
    void failed(const SessionFailure& failure) override;

    CDeviceParingDlg& page;
    PairingRole role;
    SessionHost& host;
    ModemPort* port;
    ModemLink& link;
    ModemSettings& wanted;
    ModemSettings& read;
    PortSettingsGroup* group = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLineEdit* nameEdit = nullptr;
    bool readBackDone = false;
};

class CDeviceParingDlg : public ModemPage, public PortListener {
    Q_OBJECT
public:
    // Looks of the Pairing button.
    static constexpr int kPairingUnavailable = 195;
    static constexpr int kPairingAvailable = 204;
    static constexpr int kNameLimit = static_cast<int>(kMaxName);

    // The page owns both sides' ports and the probe they share; tests hand in doubles.
    explicit CDeviceParingDlg(QWidget* parent = nullptr,
                              std::unique_ptr<ModemPort> masterPort = makeSerialPort(),
                              std::unique_ptr<ModemPort> slavePort = makeSerialPort(),
                              std::unique_ptr<ModemProbe> probe = makeModemProbe());
    ~CDeviceParingDlg() override;

    // What the main window calls; closePorts serves both leaving the tab and shutting down.
    void refreshPortLists();
    void closePorts();

    // One 10 ms tick of each side's sequence; tests drive them once the timers are stopped.
    void tickMaster() { master_.host.tick(); }
    void tickSlave() { slave_.host.tick(); }
    void stopSequenceTimers();
    // Either port's notification drains both rings, the master side's first, as it does not
    // say which port sent it.
    void portDataArrived() override;
    // The line behind one side's open port went away: that side closes and the user is told.
    void portLineLost(ModemPort& port) override;

    // The Pairing button.
    void startPairing();

    PairingSide& masterSide() { return master_; }
    PairingSide& slaveSide() { return slave_; }
    const PairingJob& pairing() const { return job_; }
    BitmapButton* pairingButton() const { return pairingButton_; }
    bool masterPortOpened() const { return master_.portOpened(); }
    bool slavePortOpened() const { return slave_.portOpened(); }

private:
    friend struct PairingSide;

    void createSide(PairingSide& side, const PortGroupIds& ids, int addressId, int nameId);
    void presentIdleState() override;
    // True when closing the side stopped a pairing under way.
    bool closeSide(PairingSide& side);
    void greyPairing();
    void stopPairing();
    void endLostLine(PairingSide& side);
    void addressArrived(PairingSide& side);
    void finishIfChecked();
    QString checkReport() const;

    std::unique_ptr<ModemProbe> probe_;
    PairingSide master_;
    PairingSide slave_;
    BitmapButton* pairingButton_ = nullptr;
    PairingJob job_{master_.host.session(), slave_.host.session()};
};
