#pragma once
// The "Device Pairing" page (template 131), the second tab of the main window: a master-role
// side and a slave-role side, each with its own port.

#include <QWidget>

class ModemPort;
class QComboBox;

class CDeviceParingDlg : public QWidget {
    Q_OBJECT
public:
    explicit CDeviceParingDlg(QWidget* parent = nullptr);
    ~CDeviceParingDlg() override;

    // What the main window calls; closePorts serves both leaving the tab and shutting down.
    void refreshPortLists();
    void closePorts();

    // The two sides' serial ports; not owned. Tests hand in doubles.
    void usePorts(ModemPort* master, ModemPort* slave) {
        masterPort_ = master;
        slavePort_ = slave;
    }
    bool masterPortOpened() const;
    bool slavePortOpened() const;

private:
    QComboBox* masterPortCombo_;
    QComboBox* slavePortCombo_;
    ModemPort* masterPort_ = nullptr;
    ModemPort* slavePort_ = nullptr;
};
