/*
 * Builds a page's port controls, keeps the wanted settings in step with them, and runs the Port
 * Open button. A click collects the settings and hands them to the session host, whose outcome
 * comes back to openEnded(); success locks the controls, saves the choice and calls the page's
 * opened hook. Each refill of the port list must be followed by portsRefilled(), which restores
 * the remembered port the first time and afterwards watches for an adapter whose line was lost.
 * The wanted and read settings belong to the caller and are shared by reference, so they must
 * outlive the group.
 */
#include "pages/common/port_settings_group.h"

#include "pages/common/open_failure.h"
#include "protocol/baud.h"
#include "protocol/messages.h"
#include "protocol/text.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QSignalBlocker>

namespace {

// These codes go to the port and differ from the modem's values: atK 1 means two stop bits, but is
// sent to the port as code 2.
constexpr uint8_t kStopCodeOne = 0;
constexpr uint8_t kStopCodeTwo = 2;
constexpr int kStatusGap = 8;

// Left of Port Open, from the port combo's left edge: the groups leave that space empty.
QRect statusPlace(ControlTable table, const PortGroupIds& ids) {
    const ControlRow* port = findControl(table, ids.port);
    const ControlRow* open = findControl(table, ids.open);
    if (port == nullptr || open == nullptr) {
        return {};
    }
    // With the port combo at x 10 and the button at x 100, the label is 100 - 10 - 8 = 82 wide. If
    // either control is not in the table, the rectangle above is empty.
    return {port->place.left(), open->place.top(),
            open->place.left() - port->place.left() - kStatusGap, open->place.height()};
}

template <class T>
T* makeControl(QWidget* page, ControlTable table, int id, const QString& accessibleName) {
    return nameControl(new T(page), table, id, accessibleName);
}

// All the radio buttons share the page as parent, so without a button group for each pair Qt would
// let only one of them be checked, and choosing a stop bit would clear the flow control.
void pairUp(QWidget* page, QRadioButton* first, QRadioButton* second) {
    auto* group = new QButtonGroup(page);
    group->addButton(first);
    group->addButton(second);
}

// Checks the radio for 0 or for onValue; any other value leaves the pair as it is.
void showPair(QRadioButton* zero, QRadioButton* on, uint8_t value, uint8_t onValue) {
    if (value == 0) {
        zero->setChecked(true);
    } else if (value == onValue) {
        on->setChecked(true);
    }
}

} // namespace

// Reads the digits after a three-character prefix, which is not itself checked. COM12 gives 1,
// then 12; COM300 passes 255 at its last digit and gives 0, as does a name with no digits. Reading
// stops at the first other character, so COM7x gives 7.
uint8_t portNumberFromName(const std::wstring& portName) {
    unsigned number = 0;
    bool digits = false;
    for (size_t i = 3; i < portName.size() && portName[i] >= L'0' && portName[i] <= L'9'; ++i) {
        number = number * 10 + static_cast<unsigned>(portName[i] - L'0');
        digits = true;
        // Checking after every digit also keeps a long run of digits from overflowing the number.
        if (number > 255) {
            return 0;
        }
    }
    return digits ? static_cast<uint8_t>(number) : 0;
}

PortSettingsGroup::PortSettingsGroup(QWidget* page, ControlTable table, const PortGroupIds& ids,
                                     ModemSettings& wanted, ModemSettings& read, SessionHost& host,
                                     Hooks hooks)
    : QObject(page), page_(page), wanted_(wanted), read_(read), host_(host),
      hooks_(std::move(hooks)),
      portCombo_(makeControl<QComboBox>(page, table, ids.port, tr("COM Port"))),
      baudCombo_(makeControl<QComboBox>(page, table, ids.baud, tr("Baud Rate"))),
      parityCombo_(makeControl<QComboBox>(page, table, ids.parity, tr("Parity"))),
      flowOn_(makeControl<QRadioButton>(page, table, ids.flowOn, tr("Flow Control Enabled"))),
      flowOff_(makeControl<QRadioButton>(page, table, ids.flowOff, tr("Flow Control Disabled"))),
      stopOne_(makeControl<QRadioButton>(page, table, ids.stopOne, tr("Stop Bits One"))),
      stopTwo_(makeControl<QRadioButton>(page, table, ids.stopTwo, tr("Stop Bits Two"))),
      openButton_(nameControl(new BitmapButton(tr("Port Open"), page), table, ids.open)),
      status_(new QLabel(page)) {
    openButton_->setLook(kPortOpenAvailable);
    status_->setObjectName(controlName(table, ids.open) + QStringLiteral("Status"));
    status_->setAccessibleName(tr("Port Status"));
    status_->setGeometry(statusPlace(table, ids));
    status_->setWordWrap(true);
    status_->hide();
    // Entries go in table order, because the combo's index is used directly as the index into
    // kBaudList.
    for (const BaudEntry& entry : kBaudList) {
        baudCombo_->addItem(QString::number(entry.rate));
    }
    // The order matters here too: the index is stored as atM, with 0 none, 1 odd and 2 even.
    parityCombo_->addItems({tr("None"), tr("Odd"), tr("Even")});
    pairUp(page, flowOn_, flowOff_);
    pairUp(page, stopOne_, stopTwo_);
    connectHandlers();
}

// activated and clicked come from the user, not from setCurrentIndex() or setChecked(), so showing
// values in the controls does not write them back into the wanted settings.
void PortSettingsGroup::connectHandlers() {
    connect(portCombo_, &QComboBox::activated, this, [this](int index) {
        portIndex = static_cast<uint8_t>(std::max(index, 0));
        forgetLostAdapter();
    });
    connect(baudCombo_, &QComboBox::activated, this, [this](int index) {
        wanted_.baudIndex = static_cast<uint8_t>(index);
        if (index >= 0 && index < static_cast<int>(kBaudList.size())) {
            wanted_.atL = static_cast<uint8_t>(kBaudList[static_cast<size_t>(index)].code);
        }
    });
    connect(parityCombo_, &QComboBox::activated, this,
            [this](int index) { wanted_.atM = static_cast<uint8_t>(index); });
    connect(flowOn_, &QRadioButton::clicked, this, [this] { wanted_.atC = 1; });
    connect(flowOff_, &QRadioButton::clicked, this, [this] { wanted_.atC = 0; });
    connect(stopOne_, &QRadioButton::clicked, this, [this] { wanted_.atK = 0; });
    connect(stopTwo_, &QRadioButton::clicked, this, [this] { wanted_.atK = 1; });
    connect(openButton_, &QPushButton::clicked, this, &PortSettingsGroup::togglePortOpen);
}

// If the list has entries but none is chosen, the first one becomes the choice. A portIndex past
// the end of the list shows no choice at all.
void PortSettingsGroup::showValues(uint8_t flowShownOn) {
    if (portCombo_->count() > 0 && portCombo_->currentIndex() < 0) {
        portIndex = 0;
    }
    portCombo_->setCurrentIndex(portIndex < portCombo_->count() ? portIndex : -1);
    showSettings(flowShownOn);
}

void PortSettingsGroup::showSettings(uint8_t flowShownOn) {
    baudCombo_->setCurrentIndex(wanted_.baudIndex < baudCombo_->count() ? wanted_.baudIndex : -1);
    parityCombo_->setCurrentIndex(wanted_.atM < parityCombo_->count() ? wanted_.atM : -1);
    showPair(stopOne_, stopTwo_, wanted_.atK, 1);
    // flowShownOn is the atC value that this page shows as Enabled. With flowShownOn 1, an atC of
    // 0 checks Disabled, 1 checks Enabled, and 2 leaves both buttons as they were.
    showPair(flowOff_, flowOn_, wanted_.atC, flowShownOn);
}

// Port Open is left out, since it must stay usable to close the port while the settings are
// locked.
void PortSettingsGroup::setControlsEnabled(bool enabled) {
    portCombo_->setEnabled(enabled);
    setSettingsEnabled(enabled);
}

void PortSettingsGroup::setSettingsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{baudCombo_, parityCombo_, flowOn_,
                                                            flowOff_, stopOne_, stopTwo_}) {
        control->setEnabled(enabled);
    }
}

void PortSettingsGroup::togglePortOpen() {
    // An open port can be closed even when the list has no choice, but nothing happens while the
    // host is probing.
    if ((!portOpened && portCombo_->currentIndex() < 0) || host_.probing()) {
        return;
    }
    // Blocks a second click until the attempt ends; the closing branch below or openEnded()
    // enables the button again.
    openButton_->setEnabled(false);
    forgetLostAdapter();
    // The same button closes the page when a port is open or the page reports itself active.
    if (hooks_.isActive() || portOpened) {
        hooks_.closeAndReset();
        openButton_->setEnabled(true);
        return;
    }
    wanted_.portName = portCombo_->currentText().toStdWString();
    wanted_.portNumber = portNumberFromName(wanted_.portName);
    wanted_.baudIndex = static_cast<uint8_t>(baudCombo_->currentIndex());
    wanted_.atM = static_cast<uint8_t>(parityCombo_->currentIndex());
    // Who the port is now: by the time it has opened, a refill may have moved the list.
    const auto keys = portKeys(portCombo_);
    // The index cannot be negative here, because the check at the top has turned away a closed
    // port with no choice.
    opening_ = keys.at(static_cast<size_t>(portCombo_->currentIndex()));
    // Must precede the open, which passes on the three values computed here.
    computeLineParameters();
    host_.open({wanted_.portName, wanted_.portNumber, baudRate, stopBitsCode, parityCode},
               [this](const OpenOutcome& outcome) { openEnded(outcome); });
}

void PortSettingsGroup::portsRefilled() {
    // Only the first refill restores the remembered port, so later ones do not override the user's
    // choice. rememberAs therefore has to be set before it.
    if (!filled_) {
        filled_ = true;
        chooseRemembered();
    }
    lookForLostAdapter();
    // A refill can move the chosen entry: COM3 alone has index 0, but index 1 once COM10 is sorted
    // in front of it.
    portIndex = static_cast<uint8_t>(std::max(portCombo_->currentIndex(), 0));
}

// Starts the watch for the adapter's return. The loss may be noticed while the port is still
// listed, so its absence is recorded separately, here or at a later refill.
void PortSettingsGroup::lineLost() {
    lostAdapter_ = opening_;
    lostAdapterLeft_ = findRememberedPort(opening_, portKeys(portCombo_)) < 0;
}

void PortSettingsGroup::lookForLostAdapter() {
    if (!lostAdapter_ || portOpened) {
        return;
    }
    const int index = findRememberedPort(*lostAdapter_, portKeys(portCombo_));
    // The adapter is gone from the list, so any earlier notice of its return no longer holds.
    if (index < 0) {
        lostAdapterLeft_ = true;
        setStatus({});
        return;
    }
    if (!lostAdapterLeft_) {
        return; // never left the list: nothing has come back
    }
    {
        // Selects the returned adapter under whatever name it has now, without signalling a
        // change. The port is not opened; the user is only told that it is back.
        const QSignalBlocker blocker(portCombo_);
        portCombo_->setCurrentIndex(index);
    }
    lostAdapterLeft_ = false;
    setStatus(QString::fromLatin1(msg::kAdapterBack).arg(portCombo_->itemText(index)));
}

// Called when the user picks a port or presses Port Open, as either makes the notice out of date.
void PortSettingsGroup::forgetLostAdapter() {
    lostAdapter_.reset();
    lostAdapterLeft_ = false;
    setStatus({});
}

void PortSettingsGroup::setStatus(const QString& text) {
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

void PortSettingsGroup::chooseRemembered() {
    const auto remembered = rememberAs.isEmpty() ? std::nullopt : loadRememberedPort(rememberAs);
    if (!remembered) {
        return;
    }
    const int index = findRememberedPort(remembered->port, portKeys(portCombo_));
    if (index < 0) {
        return;
    }
    {
        const QSignalBlocker blocker(portCombo_);
        portCombo_->setCurrentIndex(index);
    }
    wanted_.baudIndex = remembered->baudIndex;
    // Indexing is in range because loadRememberedPort() rejects a baud index beyond the table.
    wanted_.atL = static_cast<uint8_t>(kBaudList[remembered->baudIndex].code);
    wanted_.atM = remembered->parity;
    wanted_.atK = remembered->stopBits;
    // Each page shows its own value as Enabled; keep it when the flow control was on.
    if (!remembered->flowControl) {
        wanted_.atC = 0;
    } else if (wanted_.atC == 0) {
        wanted_.atC = 1;
    }
    // Passing atC itself as the Enabled value checks Enabled for any nonzero atC. For 0 the
    // argument only has to be nonzero, since 0 checks Disabled first.
    showSettings(wanted_.atC == 0 ? 1 : wanted_.atC);
}

// Saves the identity noted when the button was pressed, not the list's present choice, and reduces
// flow control to on or off.
void PortSettingsGroup::remember() {
    if (!rememberAs.isEmpty()) {
        saveRememberedPort(
            rememberAs, {opening_, wanted_.baudIndex, wanted_.atM, wanted_.atK, wanted_.atC != 0});
    }
}

bool PortSettingsGroup::openedPortListed() const {
    return portCombo_->findText(openedPort_, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0;
}

void PortSettingsGroup::computeLineParameters() {
    // A value outside its range keeps the parameter computed at the previous open.
    if (wanted_.atK <= 1) {
        stopBitsCode = wanted_.atK == 0 ? kStopCodeOne : kStopCodeTwo;
    }
    if (wanted_.atM <= 2) {
        parityCode = wanted_.atM;
    }
    if (wanted_.baudIndex < kBaudList.size()) {
        baudRate = kBaudList[wanted_.baudIndex].rate;
    }
}

// The fixed text first; the reason, when there is one, on a line of its own.
void PortSettingsGroup::showFailure(const char* message, const QString& reason) {
    QString text = QString::fromLatin1(message);
    if (!reason.isEmpty()) {
        text += QLatin1Char('\n') + reason;
    }
    dialogs::showMessage(text, page_);
}

void PortSettingsGroup::openEnded(const OpenOutcome& outcome) {
    using Kind = OpenOutcome::Kind;
    const std::string portName = toUtf8(wanted_.portName);
    // The modem may answer at another baud rate than the chosen one. The found rate replaces it
    // before the settings are copied and remembered below, so the next start offers the rate that
    // worked.
    if (outcome.foundAtBaudIndex) {
        wanted_.baudIndex = *outcome.foundAtBaudIndex;
        baudCombo_->setCurrentIndex(wanted_.baudIndex);
        baudRate = kBaudList[wanted_.baudIndex].rate;
    }
    switch (outcome.kind) {
    case Kind::NotFound: dialogs::showMessage(notFoundMessage, page_); break;
    case Kind::ProbeRefused:
        reportOpenFailure(portName, outcome.error);
        // Whatever the reason, the probe's refusal reads as a failed open; the reason follows.
        showFailure(msg::kFailCreateFile, openFailureReason(portName, outcome.error));
        break;
    // An abandoned attempt shows no message; only the button is given back.
    case Kind::Abandoned: break;
    case Kind::Opened:
        portOpened = true;
        openedPort_ = QString::fromStdWString(wanted_.portName);
        openButton_->setLook(kPortOpenActive);
        setControlsEnabled(false);
        // The read settings start as a copy of the wanted ones, before the opened hook runs and
        // can start reading the modem.
        read_ = wanted_;
        remember();
        // Comes after the state above is set, so the page's hook finds the port marked open and
        // the controls locked.
        hooks_.opened();
        break;
    case Kind::OpenFailed:
        reportOpenFailure(portName, outcome.error);
        showFailure(openFailureMessage(outcome.error), openFailureReason(portName, outcome.error));
        break;
    }
    // An attempt that ended in the probe or was abandoned does not count as an open attempt here.
    if ((outcome.kind == Kind::Opened || outcome.kind == Kind::OpenFailed) && afterOpenAttempt) {
        afterOpenAttempt();
    }
    openButton_->setEnabled(true);
    page_->update();
}
