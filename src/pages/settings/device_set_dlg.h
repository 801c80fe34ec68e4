#pragma once
// The "Local Device Settings" page (template 130), the first tab of the main window: opens one
// modem's port, reads its settings back, shows them, and writes changes, factory values and
// raw terminal commands to it. The widgets live in device_set_dlg.cpp; the command sequences
// (read-back, save, terminal) in settings_sequence.cpp; the settings file and the Advanced
// Settings dialog in settings_page_tools.cpp.

#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"
#include "protocol/step_state.h"
#include "serial/serial_factory.h"

#include <QBasicTimer>
#include <QWidget>
#include <memory>
#include <string_view>

class BitmapButton;
class CMessageDlg;
class PortSettingsGroup;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class CDeviceSetDlg : public QWidget, public PortListener {
    Q_OBJECT
public:
    // sequenceMode values.
    static constexpr uint8_t kModeNone = 0;
    static constexpr uint8_t kModeTerminal = 1;
    static constexpr uint8_t kModeReadBack = 2;
    static constexpr uint8_t kModeAddressRead = 13;

    // The page owns its serial port and probe; tests hand in doubles.
    explicit CDeviceSetDlg(QWidget* parent = nullptr,
                           std::unique_ptr<ModemPort> port = makeSerialPort(),
                           std::unique_ptr<ModemProbe> probe = makeModemProbe());
    ~CDeviceSetDlg() override;

    // What the main window calls.
    void refreshPortList();
    void closeAndReset();
    void shutdownPage();
    // File menu, with the path in settingsFilePath: writes localWanted to it, or reads it into
    // localWanted and shows what was read. Says so when the file cannot be written or read.
    void writeSettingsFile();
    void readSettingsFile();

    // Sequence timer tick (every 10 ms) and the port's data notification.
    void tick();
    void portDataArrived() override;
    // Tests drive tick() themselves.
    void stopSequenceTimer();

    // Command buttons.
    void saveSetting();
    void factoryReset();
    void transmit();
    void openAdvancedSettings();

    void applyFactoryDefaults();
    void updateControls();
    void showReadyLook();
    void showIdleLook();

    PortSettingsGroup& portGroup() const { return *group_; }
    StepState& steps() { return steps_; }
    bool portOpened() const;
    bool readBackDone() const { return readBackDone_; }
    bool busy() const { return busy_; }
    bool noticeShown() const { return noticeShown_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void createControls();
    void connectHandlers();
    void presentIdleState();
    void setModeControlsEnabled(bool enabled);
    void setBusy(bool busy);
    void showNotice();
    void hideNotice();

    // settings_sequence.cpp
    void readBackStep();
    void saveStep();
    std::optional<std::wstring> prepareSaveEntry(uint8_t index);
    void endWithReopenMessage();
    void listingArrived();
    void listingTimedOut();
    void addressArrived();
    void appendLog();

    std::unique_ptr<ModemPort> port_;
    std::unique_ptr<ModemProbe> probe_;
    StepState steps_;
    QBasicTimer sequenceTimer_;
    PortSettingsGroup* group_ = nullptr;
    CMessageDlg* notice_ = nullptr;

    QLineEdit* addressEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* pinEdit_ = nullptr;
    QLineEdit* bondEdit_ = nullptr;
    QRadioButton* nonDiscoverable_ = nullptr;
    QRadioButton* discoverable_ = nullptr;
    QRadioButton* master_ = nullptr;
    QRadioButton* slave_ = nullptr;
    QLineEdit* commandEdit_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QWidget* logFrame_ = nullptr;
    BitmapButton* transmitButton_ = nullptr;
    BitmapButton* saveButton_ = nullptr;
    BitmapButton* resetButton_ = nullptr;
    BitmapButton* advancedButton_ = nullptr;

    uint8_t readRetries_ = 0;
    bool readBackDone_ = false;
    bool busy_ = false;
    bool noticeShown_ = false;
    uint8_t reopenReason_ = 0;
};
