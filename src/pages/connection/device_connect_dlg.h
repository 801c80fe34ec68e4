#pragma once
// The "Device Connection" page (template 137), the third tab of the main window: opens one
// modem's port, reads its settings back, makes it search for nearby devices, lists what it
// reports, and has it connect to the device the user picks. The widgets and their looks live
// in device_connect_dlg.cpp; the command sequences (read-back, search, cancel, connect) in
// connect_sequence.cpp.

#include "engine/inquiry_line.h"
#include "engine/modem_link.h"
#include "protocol/modem_port.h"
#include "protocol/modem_probe.h"
#include "serial/serial_factory.h"

#include <QBasicTimer>
#include <QWidget>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class BitmapButton;
class PortSettingsGroup;
class QListWidget;

class CDeviceConnectDlg : public QWidget, public PortListener, private LinkObserver {
    Q_OBJECT
public:
    // sequenceMode values.
    static constexpr uint8_t kModeNone = modes::kNone;
    static constexpr uint8_t kModeReadBack = modes::kReadBack;
    static constexpr uint8_t kModeAddressRead = modes::kAddressRead;
    static constexpr uint8_t kModeDeviceSearch = modes::kDeviceSearch;
    static constexpr uint8_t kModeSearchEnd = modes::kSearchEnd;

    // The page owns its serial port and probe; tests hand in doubles.
    explicit CDeviceConnectDlg(QWidget* parent = nullptr,
                               std::unique_ptr<ModemPort> port = makeSerialPort(),
                               std::unique_ptr<ModemProbe> probe = makeModemProbe());
    ~CDeviceConnectDlg() override;

    // What the main window calls.
    void refreshPortList();
    void closeAndReset();
    void shutdownPage();
    bool portOpened() const;

    // Sequence timer tick (every 10 ms) and the port's data notification.
    void tick();
    void portDataArrived() override;
    // The line behind the open port went away: the port closes and the user is told.
    void portLineLost(ModemPort& port) override;
    // Tests drive tick() themselves: the timer stops and stays stopped.
    void stopSequenceTimer();

    // Command buttons and the result list.
    void searchDevices();
    void cancelSearch();
    void connectToDevice();
    void rowClicked(int row);

    void enablePortGroup(bool on);
    void showIdleLook();
    void showReadyLook();
    void showSearchingLook();
    void showConnectingLook();
    void showDeviceChosenLook();
    void showNoDeviceLook();
    void clearResults();
    void updateControls();

    PortSettingsGroup& portGroup() const { return *group_; }
    QListWidget* resultList() const { return list_; }
    ModemLink& link() { return link_; }
    StepState& steps() { return link_.steps(); }
    ModemSettings& wanted() { return link_.wanted(); }
    ModemSettings& read() { return link_.read(); }
    bool readBackDone() const { return readBackDone_; }
    bool busy() const { return busy_; }
    bool resultsReady() const { return resultsReady_; }
    int resultCount() const { return resultCount_; }
    int deviceNumber() const { return deviceNumber_; }
    // Address of result 1 ... 8, 12 hexadecimal digits; empty when its line held none.
    const std::wstring& deviceAddress(int number) const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void createControls();
    void placeControls();
    void connectHandlers();
    void presentIdleState();
    void setBusy(bool busy);
    void setLooks(int search, int cancel, int connect);
    void setButtonsEnabled(bool search, bool cancel, bool connect);

    void startTicking();

    // connect_sequence.cpp
    void stepEnded(const StepEvent& event) override;
    void entryAnnounced(const char* row) override;
    void inquiryLineArrived(InquiryLine kind, std::string_view line) override;
    void listingArrived();
    void addressArrived();
    void endConnectWalk();
    void endLostLine();
    void addResultRow(std::string_view line, int n);

    std::unique_ptr<ModemPort> port_;
    std::unique_ptr<ModemProbe> probe_;
    ModemLink link_;
    QBasicTimer sequenceTimer_;
    bool manualTicks_ = false;
    PortSettingsGroup* group_ = nullptr;

    QWidget* listFrame_ = nullptr;
    QListWidget* list_ = nullptr;
    BitmapButton* searchButton_ = nullptr;
    BitmapButton* cancelButton_ = nullptr;
    BitmapButton* connectButton_ = nullptr;

    bool readBackDone_ = false;
    bool busy_ = false;
    bool resultsReady_ = false;
    int resultCount_ = 0;
    int deviceNumber_ = 0;
    std::array<std::wstring, inquiry::kMaxDevices> deviceAddresses_;
};
