#pragma once
// The "Local Device Settings" page (template 130), the first tab of the main window: opens one
// modem's port, reads its settings back, shows them, and writes changes, factory values and
// raw terminal commands to it. The widgets live in device_set_dlg.cpp; the command sequences
// (read-back, save, terminal) in settings_sequence.cpp; the settings file and the Advanced
// Settings dialog in settings_page_tools.cpp.

#include "engine/modem_link.h"
#include "pages/common/field_check.h"
#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"
#include "serial/serial_factory.h"

#include <QBasicTimer>
#include <QWidget>
#include <memory>
#include <string_view>
#include <vector>

class BitmapButton;
class CMessageDlg;
class PortSettingsGroup;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class CDeviceSetDlg : public QWidget, public PortListener, private LinkObserver {
    Q_OBJECT
public:
    // sequenceMode values.
    static constexpr uint8_t kModeNone = modes::kNone;
    static constexpr uint8_t kModeTerminal = modes::kTerminal;
    static constexpr uint8_t kModeReadBack = modes::kReadBack;
    static constexpr uint8_t kModeAddressRead = modes::kAddressRead;

    // The page owns its serial port and probe; tests hand in doubles.
    explicit CDeviceSetDlg(QWidget* parent = nullptr,
                           std::unique_ptr<ModemPort> port = makeSerialPort(),
                           std::unique_ptr<ModemProbe> probe = makeModemProbe());
    ~CDeviceSetDlg() override;

    // What the main window calls.
    void refreshPortList();
    void closeAndReset();
    void shutdownPage();
    // File menu: writes the wanted settings to the file, or reads the file into them and shows
    // what was read. Says so when the file cannot be written or read.
    void writeSettingsFile(const std::wstring& path);
    void readSettingsFile(const std::wstring& path);

    // Sequence timer tick (every 10 ms) and the port's data notification.
    void tick();
    void portDataArrived() override;
    // The line behind the open port went away: the port closes and the user is told.
    void portLineLost(ModemPort& port) override;
    // Tests drive tick() themselves: the timer stops and stays stopped.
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
    ModemLink& link() { return link_; }
    StepState& steps() { return link_.steps(); }
    ModemSettings& wanted() { return link_.wanted(); }
    ModemSettings& read() { return link_.read(); }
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

    void startTicking();

    // settings_sequence.cpp
    void stepEnded(const StepEvent& event) override;
    void terminalLineArrived(std::string_view line) override;
    void listingArrived(WalkId walk);
    void endWithReopenMessage();
    void endLostLine();
    // The page's texts as the fields that carry them, for refusing what may not be sent.
    static std::vector<TextField> textFields(const ModemSettings& settings);

    std::unique_ptr<ModemPort> port_;
    std::unique_ptr<ModemProbe> probe_;
    ModemLink link_;
    QBasicTimer sequenceTimer_;
    bool manualTicks_ = false;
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

    bool readBackDone_ = false;
    bool busy_ = false;
    bool noticeShown_ = false;
};
