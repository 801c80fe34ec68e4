#include "pages/pairing/device_paring_dlg.h"

#include "engine/codes.h"
#include "pages/common/at_trace.h"
#include "pages/common/port_list.h"
#include "protocol/baud.h"
#include "protocol/messages.h"
#include "res/colours.h"
#include "res/control_look.h"
#include "res/control_tables.h"
#include "res/picture_control.h"
#include "res/pictures.h"
#include "ui/bitmap_button.h"
#include "ui/control_layout.h"
#include "ui/dialog_font.h"
#include "ui/dialog_keys.h"
#include "ui/dialog_templates.h"
#include "ui/dialogs.h"
#include "ui/edit_text.h"
#include "ui/wait_cursor.h"

#include <QComboBox>
#include <QLineEdit>
#include <QShowEvent>
#include <QTimerEvent>

namespace {

constexpr int kTickMs = 10;

enum Id {
    kMasterAddress = 1114,
    kMasterName = 1115,
    kSlaveAddress = 1017,
    kSlaveName = 1018,
    kPairing = 1028,
};

// atC shown as flow control Enabled on this page.
constexpr uint8_t kFlowShownOn = 6;

constexpr ControlTable kTable = res::kPairingControls;

QLineEdit* edit(QWidget* page, int id, const QString& accessibleName) {
    auto* control = nameControl(new QLineEdit(page), kTable, id);
    control->setAccessibleName(accessibleName);
    control->setEnabled(false);
    return control;
}

void startValues(ModemSettings& wanted) {
    wanted.baudIndex = kDefaultBaudIndex;
    wanted.atC = kFlowShownOn;
    wanted.atM = byteOf(Parity::None);
    wanted.atK = byteOf(StopBits::One);
}

} // namespace

CDeviceParingDlg::CDeviceParingDlg(QWidget* parent, std::unique_ptr<ModemPort> masterPort,
                                   std::unique_ptr<ModemPort> slavePort,
                                   std::unique_ptr<ModemProbe> probe)
    : QWidget(parent), probe_(std::move(probe)),
      master_(PairingRole::Master, std::move(masterPort)),
      slave_(PairingRole::Slave, std::move(slavePort)) {
    setObjectName(QString::number(tmpl::kPairingPage));
    resize(tmpl::kPageSize);
    setFont(pageFont());
    createSide(master_, kMasterGroup, kMasterAddress, kMasterName);
    createSide(slave_, kSlaveGroup, kSlaveAddress, kSlaveName);
    pairingButton_ = nameControl(new BitmapButton(tr("Paring"), this), kTable, kPairing);
    pairingButton_->setAccessibleName(tr("Pairing"));
    connect(pairingButton_, &QPushButton::clicked, this, &CDeviceParingDlg::startPairing);
    greyPairing();
    ::placeControls(this, kTable);
    res::addBackground(this, res::kPairingBackground);
    res::setPanelColour(this, kTable, res::kPanelGrey);
    swallowEnterAndEscape(this);

    for (PairingSide* side : {&master_, &slave_}) {
        startValues(side->wanted);
        side->onStepEnded = [this](PairingSide& s, const StepEvent& e) {
            sideStepEnded(s, e);
        };
    }
}

CDeviceParingDlg::~CDeviceParingDlg() {
    closePorts();
    stopSequenceTimers();
}

void CDeviceParingDlg::createSide(PairingSide& side, const PortGroupIds& ids, int addressId,
                                  int nameId) {
    side.group = new PortSettingsGroup(
        this, kTable, ids, side.wanted, side.read, *side.port, *probe_, *this,
        {[&side] { return side.readBackDone || !side.link.idle() || side.portOpened(); },
         [this, &side] {
             if (closeSide(side)) {
                 dialogs::postMessage(msg::kPairingStopped, this);
             }
         },
         [this, &side] {
             traceLink(side.link, side.group->portCombo()->currentText());
             side.link.start(walks::kReadBack);
             startTicking(side);
         }});
    side.group->notFoundMessage = side.isMaster() ? msg::kMasterNotFound : msg::kSlaveNotFound;
    side.group->afterOpenAttempt = [&side] {
        side.addressEdit->clear();
        side.nameEdit->clear();
    };
    side.addressEdit = edit(this, addressId, tr("Device Address"));
    side.addressEdit->setReadOnly(true);
    forceUpperCase(side.addressEdit);
    side.nameEdit = edit(this, nameId, tr("Device Name"));
    side.nameEdit->setMaxLength(kNameLimit);
    // Both sides' controls carry the same captions; the side tells them apart.
    const QString role = side.isMaster() ? tr("Master Role") : tr("Slave Role");
    for (int id : {ids.port, ids.baud, ids.parity, ids.flowOn, ids.flowOff, ids.stopOne,
                   ids.stopTwo, ids.open, addressId, nameId}) {
        if (auto* control = findChild<QWidget*>(controlName(kTable, id))) {
            control->setAccessibleDescription(role);
        }
    }
}

void CDeviceParingDlg::refreshPortLists() {
    ::refreshPortLists(master_.group->portCombo(), slave_.group->portCombo());
    for (PairingSide* side : {&master_, &slave_}) {
        side->group->portsRefilled();
        if (side->portOpened() && !side->group->openedPortListed()) {
            endLostLine(*side);
        }
    }
}

void CDeviceParingDlg::closePorts() {
    closeSide(master_);
    closeSide(slave_);
    greyPairing();
    update();
}

bool CDeviceParingDlg::closeSide(PairingSide& side) {
    const bool pairing = busy_;
    if (side.port->isOpen()) {
        side.port->close();
    }
    side.readBackDone = false;
    side.group->portOpened = false;
    side.link.stop();
    side.timer.stop();
    side.nameEdit->setEnabled(false);
    side.group->openButton()->setLook(kPortOpenAvailable);
    side.group->setControlsEnabled(true);
    greyPairing();
    if (pairing && handedOver_ && !side.isMaster()) {
        leavePairingToMaster();
        update();
        return false;
    }
    stopPairing();
    update();
    return pairing;
}

void CDeviceParingDlg::leavePairingToMaster() {
    if (slave_.check == CheckResult::Pending) {
        slave_.check = CheckResult::NotChecked;
    }
    finishIfChecked(); // or the master side's own check does, later
}

// Closing the master side, or the slave side before it handed over, ends a pairing under way:
// the other modem is left as far as it got, and the page is usable again at once.
void CDeviceParingDlg::stopPairing() {
    if (!busy_) {
        return;
    }
    for (PairingSide* side : {&master_, &slave_}) {
        if (side->inPairing()) {
            side->link.stop();
        }
        if (side->portOpened()) {
            side->group->openButton()->setLook(kPortOpenActive);
        }
    }
    setBusy(false);
}

void CDeviceParingDlg::greyPairing() {
    pairingButton_->setLook(kPairingUnavailable);
    pairingButton_->setEnabled(false);
}

void CDeviceParingDlg::setBusy(bool busy) {
    busy_ = busy;
    showWaitCursor(this, busy);
}

void CDeviceParingDlg::presentIdleState() {
    greyPairing();
    pairingButton_->sizeToFace();
    for (PairingSide* side : {&master_, &slave_}) {
        side->group->openButton()->setLook(kPortOpenAvailable);
        side->group->openButton()->sizeToFace();
        side->group->showValues(kFlowShownOn);
        side->group->setControlsEnabled(true);
        side->addressEdit->clear();
        side->addressEdit->setEnabled(false);
        side->nameEdit->clear();
        side->nameEdit->setEnabled(false);
    }
    update();
}

// Only a tab change clears the page; the window being minimised and restored (spontaneous
// events) leaves it as it is.
void CDeviceParingDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        presentIdleState();
    }
}

void CDeviceParingDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        presentIdleState();
    }
}

void CDeviceParingDlg::stopSequenceTimers() {
    manualTicks_ = true;
    master_.timer.stop();
    slave_.timer.stop();
}

// A side's timer runs only while its port is open: an idle page wakes nobody up.
void CDeviceParingDlg::startTicking(PairingSide& side) {
    if (!manualTicks_ && !side.timer.isActive()) {
        side.timer.start(kTickMs, this);
    }
}

void CDeviceParingDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == master_.timer.timerId()) {
        tickMaster();
    } else if (event->timerId() == slave_.timer.timerId()) {
        tickSlave();
    } else {
        QWidget::timerEvent(event);
    }
}

void CDeviceParingDlg::tickMaster() {
    tickSide(master_);
}

void CDeviceParingDlg::tickSlave() {
    tickSide(slave_);
}
