#pragma once
// The "Device Pairing" page (template 131), the second tab of the main window: two modems at
// once, each on its own port. The left half is the master-role side, the right half the
// slave-role side; each reads its modem when its port opens, and once both have been read the
// Pairing button programs the slave-role modem and then the master-role modem so that each is
// bonded to the other. Afterwards both modems are read back to confirm that the settings took.
//
// The widgets live in device_paring_dlg.cpp; the read-back and programming steps in
// pairing_sequence.cpp; the check after pairing in pairing_check.cpp.

#include "pages/pairing/pairing_side.h"
#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"
#include "serial/serial_factory.h"

#include <QWidget>
#include <memory>

class BitmapButton;

class CDeviceParingDlg : public QWidget, public PortListener {
    Q_OBJECT
public:
    // Looks of the Pairing button.
    static constexpr int kPairingUnavailable = 195;
    static constexpr int kPairingAvailable = 204;
    // The modem keeps names of up to 31 characters.
    static constexpr int kNameLimit = 31;

    // The page owns both sides' ports and the probe they share; tests hand in doubles.
    explicit CDeviceParingDlg(QWidget* parent = nullptr,
                              std::unique_ptr<ModemPort> masterPort = makeSerialPort(),
                              std::unique_ptr<ModemPort> slavePort = makeSerialPort(),
                              std::unique_ptr<ModemProbe> probe = makeModemProbe());
    ~CDeviceParingDlg() override;

    // What the main window calls; closePorts serves both leaving the tab and shutting down.
    void refreshPortLists();
    void closePorts();

    // One 10 ms tick of each side's sequence, and the notification of either port: both rings
    // are drained, the master side's first, as the notification does not say which port sent it.
    void tickMaster();
    void tickSlave();
    void portDataArrived() override;
    // The line behind one side's open port went away: that side closes and the user is told.
    void portLineLost(ModemPort& port) override;
    // Tests drive the ticks themselves: the timers stop and stay stopped.
    void stopSequenceTimers();

    // The Pairing button.
    void startPairing();

    PairingSide& masterSide() { return master_; }
    PairingSide& slaveSide() { return slave_; }
    BitmapButton* pairingButton() const { return pairingButton_; }
    bool busy() const { return busy_; }
    bool masterPortOpened() const { return master_.portOpened(); }
    bool slavePortOpened() const { return slave_.portOpened(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void createSide(PairingSide& side, const PortGroupIds& ids, int addressId, int nameId);
    void presentIdleState();
    // True when closing the side stopped a pairing under way.
    bool closeSide(PairingSide& side);
    void greyPairing();
    void setBusy(bool busy);
    void stopPairing();
    // After the hand-over the master side goes on alone: the slave side is not checked.
    void leavePairingToMaster();

    void startTicking(PairingSide& side);

    // pairing_sequence.cpp
    void tickSide(PairingSide& side);
    void sideStepEnded(PairingSide& side, const StepEvent& event);
    void listingArrived(PairingSide& side);
    void addressArrived(PairingSide& side);
    void programmingDone(PairingSide& side);
    void endLostLine(PairingSide& side);

    // pairing_check.cpp
    void checkAsked(PairingSide& side);
    void endCheck(PairingSide& side, CheckResult result);
    void finishIfChecked();
    QString checkReport() const;

    std::unique_ptr<ModemProbe> probe_;
    PairingSide master_;
    PairingSide slave_;
    BitmapButton* pairingButton_ = nullptr;
    bool busy_ = false;
    // The slave side has been programmed and the master side started.
    bool handedOver_ = false;
    bool manualTicks_ = false;
};
