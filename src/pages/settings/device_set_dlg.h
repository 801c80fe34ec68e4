#pragma once
// The "Local Device Settings" page (template 130), the first tab of the main window: opens one
// modem's port, reads its settings back, shows them, and writes changes, factory values and
// raw terminal commands to it; the settings file and the Advanced Settings dialog change what
// the next save writes. The conversations run on the page's session host.

#include "pages/common/field_check.h"
#include "pages/common/one_port_page.h"
#include "serial/serial_factory.h"

#include <string_view>
#include <vector>

class BitmapButton;
class CMessageDlg;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

class CDeviceSetDlg : public OnePortPage {
    Q_OBJECT
public:
    // The page owns its serial port and probe; tests hand in doubles.
    explicit CDeviceSetDlg(QWidget* parent = nullptr,
                           std::unique_ptr<ModemPort> port = makeSerialPort(),
                           std::unique_ptr<ModemProbe> probe = makeModemProbe());

    void closeAndReset() override;
    // File menu: writes the wanted settings to the file, or reads the file into them and shows
    // what was read. Says so when the file cannot be written or read.
    void writeSettingsFile(const std::wstring& path);
    void readSettingsFile(const std::wstring& path);

    // Command buttons.
    void saveSetting();
    void factoryReset();
    void transmit();
    void openAdvancedSettings();

    bool noticeShown() const { return noticeShown_; }

private:
    void createControls();
    void connectHandlers();
    void updateControls();
    void showLook(bool ready);
    void presentIdleState() override;
    void showNotice();
    void hideNotice();

    // What the session's walks meant.
    void settingsRead(WalkId walk) override;
    void addressRead() override;
    void writing() override { setBusy(true); }
    void written(WalkId /*walk*/) override { setBusy(false); }
    void reopenNeeded(Reopen why) override;
    void terminalLine(std::string_view line) override;
    void failed(const SessionFailure& failure) override;

    // The page's texts as the fields that carry them, for refusing what may not be sent.
    static std::vector<TextField> textFields(const ModemSettings& settings);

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

    bool noticeShown_ = false;
};
