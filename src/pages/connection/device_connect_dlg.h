#pragma once
// The "Device Connection" page (template 137), the third tab of the main window: opens one
// modem's port, reads its settings back, makes it search for nearby devices, lists what it
// reports, and has it connect to the device the user picks. The conversations run on the
// page's session host.
//
// Search and connect work by changing the modem's settings: before a search it is made master
// with auto-connect off; to connect, the chosen address becomes its remote address and
// auto-connect is switched on, so the modem connects by itself.

#include "engine/inquiry_line.h"
#include "pages/common/one_port_page.h"
#include "serial/serial_factory.h"

#include <array>
#include <string>
#include <string_view>

class BitmapButton;
class QListWidget;

class CDeviceConnectDlg : public OnePortPage {
    Q_OBJECT
public:
    // sequenceMode values.
    static constexpr uint8_t kModeNone = modes::kNone;
    static constexpr uint8_t kModeDeviceSearch = modes::kDeviceSearch;

    // The page owns its serial port and probe; tests hand in doubles.
    explicit CDeviceConnectDlg(QWidget* parent = nullptr,
                               std::unique_ptr<ModemPort> port = makeSerialPort(),
                               std::unique_ptr<ModemProbe> probe = makeModemProbe());

    void closeAndReset() override;

    // Command buttons and the result list.
    void searchDevices();
    void cancelSearch();
    void connectToDevice();
    void rowClicked(int row);

    QListWidget* resultList() const { return list_; }
    bool resultsReady() const { return resultsReady_; }
    int resultCount() const { return resultCount_; }
    int deviceNumber() const { return deviceNumber_; }
    // Address of result 1 ... 8, 12 hexadecimal digits; empty when its line held none.
    const std::wstring& deviceAddress(int number) const;

private:
    void createControls();
    void placeControls();
    void connectHandlers();
    void presentIdleState() override;
    void setLooks(int search, int cancel, int connect);
    void setButtonsEnabled(bool search, bool cancel, bool connect);
    void showIdleLook();
    void showReadyLook();
    void clearResults();
    void addResultRow(std::string_view line, int n);

    // What the session's walks meant.
    void settingsRead(WalkId walk) override;
    void addressRead() override;
    void inquiryStarted() override { clearResults(); } // message rows show only while walking
    void announced(const char* row) override { addResultRow(row, 0); }
    void searchRow(InquiryLine kind, std::string_view line) override;
    void searchCancelled() override { showReadyLook(); }
    void connected() override;

    QWidget* listFrame_ = nullptr;
    QListWidget* list_ = nullptr;
    BitmapButton* searchButton_ = nullptr;
    BitmapButton* cancelButton_ = nullptr;
    BitmapButton* connectButton_ = nullptr;

    bool resultsReady_ = false;
    int resultCount_ = 0;
    int deviceNumber_ = 0;
    std::array<std::wstring, inquiry::kMaxDevices> deviceAddresses_;
};
