#pragma once
// The controls with which a page chooses one COM port: port, baud rate and parity combos,
// flow-control and stop-bit radio pairs, and the Port Open toggle. Every page uses this one
// implementation (the pairing page twice); what differs per page is passed in: the page's
// control table and the group's ids in it, the wanted/read pair of settings, and the page's hooks.
//
// The group collects the choice; its session host probes and opens. The group writes only the
// wanted instance; the read instance receives a copy of it at open. The host shows nothing: the
// group turns its failures into the fixed texts.

#include "pages/common/port_memory.h"
#include "pages/common/session_host.h"
#include "protocol/messages.h"
#include "protocol/modem_settings.h"
#include "ui/control_layout.h"

#include <QObject>
#include <functional>
#include <optional>

class BitmapButton;
class QComboBox;
class QLabel;
class QRadioButton;
class QWidget;

struct PortGroupIds {
    int port, baud, parity, flowOn, flowOff, stopOne, stopTwo, open;
};

inline constexpr PortGroupIds kSettingsPageGroup{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1025};
inline constexpr PortGroupIds kConnectionPageGroup{1048, 1049, 1050, 1004, 1005, 1006, 1007, 1025};
inline constexpr PortGroupIds kMasterGroup{1001, 1002, 1003, 1004, 1005, 1006, 1007, 1025};
inline constexpr PortGroupIds kSlaveGroup{1010, 1011, 1012, 1013, 1014, 1015, 1016, 1026};

// Looks of the Port Open button.
inline constexpr int kPortOpenAvailable = 162;
inline constexpr int kPortOpenUnavailable = 163;
inline constexpr int kPortOpenActive = 203;

// "COM5" gives 5, "COM12" gives 12; 0 for a name without a number. Numbers above 255 give 0.
uint8_t portNumberFromName(const std::wstring& portName);

class PortSettingsGroup : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // True when Port Open must close instead of open (port open, read back, or a
        // sequence running).
        std::function<bool()> isActive;
        // Closes the port and returns the page (or this side) to idle.
        std::function<void()> closeAndReset;
        // After a successful open: the page starts its read-back.
        std::function<void()> opened;
    };

    // Creates the group's controls as children of `page`, named as the page's table names them.
    PortSettingsGroup(QWidget* page, ControlTable table, const PortGroupIds& ids,
                      ModemSettings& wanted, ModemSettings& read, SessionHost& host, Hooks hooks);

    QComboBox* portCombo() const { return portCombo_; }
    QComboBox* baudCombo() const { return baudCombo_; }
    QComboBox* parityCombo() const { return parityCombo_; }
    QRadioButton* flowOn() const { return flowOn_; }
    QRadioButton* flowOff() const { return flowOff_; }
    QRadioButton* stopOne() const { return stopOne_; }
    QRadioButton* stopTwo() const { return stopTwo_; }
    BitmapButton* openButton() const { return openButton_; }
    // A line of text left of Port Open, empty and hidden unless there is something to say.
    QLabel* statusLabel() const { return status_; }

    // Shows the wanted values including the port choice (the page's show handler).
    // flowShownOn: the atC value shown as Enabled (1, or 6 on the connection and pairing pages).
    void showValues(uint8_t flowShownOn);
    // Baud, parity and both radio pairs only (the page's updateControls).
    void showSettings(uint8_t flowShownOn);
    // All seven settings controls.
    void setControlsEnabled(bool enabled);
    // Baud, parity and the radios, not the port combo.
    void setSettingsEnabled(bool enabled);

    void togglePortOpen();
    // After a refill of the port list (devices came or went): the remembered choice follows its
    // port to wherever the port now sits; only when that port is gone does the first one apply.
    // The first fill chooses the port this side last opened, with its line settings, when that
    // adapter is present.
    void portsRefilled();

    // The open port's line was lost. When its adapter has left the port list and comes back
    // (found by its identity, whatever COM name it has then), the group chooses it again and
    // says so; it never opens it by itself. Choosing a port or pressing Port Open forgets it.
    void lineLost();

    // The name of the port while it is open, as it was chosen at open.
    const QString& openedPort() const { return openedPort_; }
    // False when the open port is missing from the refilled port list: its device went away.
    bool openedPortListed() const;

    uint8_t portIndex = 0;
    bool portOpened = false;
    uint32_t baudRate = 0;
    uint8_t stopBitsCode = 0;
    uint8_t parityCode = 0;
    // Shown when no modem answers (the pairing page names the side).
    const char* notFoundMessage = msg::kModemNotFound;
    // Runs after every open that got past the probe, whether the port opened or not.
    std::function<void()> afterOpenAttempt;
    // The name under which this side remembers its last opened port; empty: it remembers none.
    QString rememberAs;

private:
    void connectHandlers();
    void computeLineParameters();
    void openEnded(const OpenOutcome& outcome);
    void showFailure(const char* message, const QString& reason);
    void chooseRemembered();
    void remember();
    void lookForLostAdapter();
    void setStatus(const QString& text);
    void forgetLostAdapter();

    QWidget* page_;
    ModemSettings& wanted_;
    ModemSettings& read_;
    SessionHost& host_;
    Hooks hooks_;
    QComboBox* portCombo_;
    QComboBox* baudCombo_;
    QComboBox* parityCombo_;
    QRadioButton* flowOn_;
    QRadioButton* flowOff_;
    QRadioButton* stopOne_;
    QRadioButton* stopTwo_;
    BitmapButton* openButton_;
    QLabel* status_;
    QString openedPort_;
    PortKey opening_;
    bool filled_ = false;
    std::optional<PortKey> lostAdapter_;
    // The lost adapter has been missing from the list since: its return is news.
    bool lostAdapterLeft_ = false;
};
