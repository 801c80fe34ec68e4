#pragma once
// The "Local Device Settings" page (template 130), the first tab of the main window.

#include <QWidget>

class ModemPort;
class QComboBox;

class CDeviceSetDlg : public QWidget {
    Q_OBJECT
public:
    explicit CDeviceSetDlg(QWidget* parent = nullptr);
    ~CDeviceSetDlg() override;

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
