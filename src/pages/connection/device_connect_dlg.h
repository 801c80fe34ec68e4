#pragma once
// The "Device Connection" page (template 137), the third tab of the main window.

#include <QWidget>

class ModemPort;
class QComboBox;

class CDeviceConnectDlg : public QWidget {
    Q_OBJECT
public:
    explicit CDeviceConnectDlg(QWidget* parent = nullptr);
    ~CDeviceConnectDlg() override;

    // What the main window calls.
    void refreshPortList();
    void closeAndReset();
    void shutdownPage();

    // The page's serial port; not owned. Tests hand in a double.
    void usePort(ModemPort* port) { port_ = port; }
    bool portOpened() const;

private:
    QComboBox* portCombo_;
    ModemPort* port_ = nullptr;
};
