/*
 * Drives two modems side by side: reads each one back, programs them as a bonded pair and reports
 * the outcome. Each half is a PairingSide whose session host calls the observer methods here,
 * which update that side's fields or pass the event to the one PairingJob both sides share. Once
 * both sides have delivered settings and address and are idle, the Pairing button becomes
 * available. startPairing() then locks the port controls and starts the job, and finishIfChecked()
 * ends it when both results are in. A closed side, a failed read-back and a lost line all go
 * through closeSide(), which decides whether a running pairing survives.
 */
#include "pages/pairing/device_paring_dlg.h"

#include "engine/codes.h"
#include "engine/pairing.h"
#include "engine/settings_schema.h"
#include "pages/common/field_check.h"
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
#include "ui/dialog_keys.h"
#include "ui/dialog_templates.h"
#include "ui/dialogs.h"
#include "ui/edit_text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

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
    auto* control = nameControl(new QLineEdit(page), kTable, id, accessibleName);
    control->setEnabled(false);
    return control;
}

// Line settings a side starts from before its modem has been read. They are written through
// side.wanted, which refers to the settings held by that side's ModemLink, so the session works
// from the same values.
void startValues(ModemSettings& wanted) {
    wanted.baudIndex = kDefaultBaudIndex;
    wanted.atC = kFlowShownOn;
    wanted.atM = byteOf(Parity::None);
    wanted.atK = byteOf(StopBits::One);
}

LinkConfig sideConfig(PairingRole role) {
    // The master side reads the listing's "P" item with the "N" item's limits.
    return {.variant = role == PairingRole::Master ? ListingVariant::MasterSide
                                                   : ListingVariant::Standard};
}

// Listing and address read, nothing running.
bool fullyRead(const PairingSide& side) {
    // readBackDone turns true as soon as the settings arrive, before the address does, so the idle
    // test is what holds a side back until its address walk has ended too.
    return side.readBackDone && side.link.idle();
}

} // namespace

// Member order in the class matters here: probe_ is declared before both sides because their hosts
// take *probe_, and job_ after them because it takes their sessions. Moving any of these would
// hand out something not yet built.
CDeviceParingDlg::CDeviceParingDlg(QWidget* parent, std::unique_ptr<ModemPort> masterPort,
                                   std::unique_ptr<ModemPort> slavePort,
                                   std::unique_ptr<ModemProbe> probe)
    : ModemPage(parent, tmpl::kPairingPage), probe_(std::move(probe)),
      master_(
          *this, PairingRole::Master,
          new SessionHost(this, std::move(masterPort), *probe_, sideConfig(PairingRole::Master))),
      slave_(*this, PairingRole::Slave,
             new SessionHost(this, std::move(slavePort), *probe_, sideConfig(PairingRole::Slave))) {
    createSide(master_, kMasterGroup, kMasterAddress, kMasterName);
    createSide(slave_, kSlaveGroup, kSlaveAddress, kSlaveName);
    pairingButton_ =
        nameControl(new BitmapButton(tr("Paring"), this), kTable, kPairing, tr("Pairing"));
    connect(pairingButton_, &QPushButton::clicked, this, &CDeviceParingDlg::startPairing);
    greyPairing();
    ::placeControls(this, kTable);
    res::addBackground(this, res::kPairingBackground);
    res::setPanelColour(this, kTable, res::kPanelGrey);
    swallowEnterAndEscape(this);

    // Events reach the page by two routes: port events come to it directly as listener, while
    // session events go to the PairingSide, which made itself the host's observer when it was
    // constructed.
    for (PairingSide* side : {&master_, &slave_}) {
        startValues(side->wanted);
        side->host.setListener(this);
    }
}

// Ports are closed while the sides, the job and the probe still exist, since closeSide() uses the
// hosts, the job and the controls.
CDeviceParingDlg::~CDeviceParingDlg() {
    closePorts();
    stopSequenceTimers();
}

// Builds one half of the page. The callbacks capture the side by reference, which holds because
// both sides are members of the page and are never moved. The first reports the side as in use
// from the start of a walk until it is closed, the second closes it, and the third starts the
// read-back on the port chosen at that moment.
void CDeviceParingDlg::createSide(PairingSide& side, const PortGroupIds& ids, int addressId,
                                  int nameId) {
    side.group = new PortSettingsGroup(
        this, kTable, ids, side.wanted, side.read, side.host,
        {[&side] { return side.readBackDone || !side.link.idle() || side.portOpened(); },
         [this, &side] {
             if (closeSide(side)) {
                 dialogs::postMessage(msg::kPairingStopped, this);
             }
         },
         [&side] {
             side.host.startReadBack(side.group->portCombo()->currentText());
         }});
    side.group->notFoundMessage = side.isMaster() ? msg::kMasterNotFound : msg::kSlaveNotFound;
    side.group->rememberAs =
        side.isMaster() ? QStringLiteral("PairingMaster") : QStringLiteral("PairingSlave");
    // Whatever the fields showed came from an earlier modem, so they are emptied and filled again
    // only by the next read-back.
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
    side.group->statusLabel()->setAccessibleDescription(role);
}

void CDeviceParingDlg::refreshPortLists() {
    ::refreshPortLists(master_.group->portCombo(), slave_.group->portCombo());
    // A port that is open here but has dropped out of the refilled list is treated as a lost line,
    // the same as when the port itself reports it.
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

// Returns the side to its unopened state. The result is true only if this stopped a running
// pairing: closing the slave after the hand-over gives false and the job goes on, closing the
// master during pairing gives true, and closing either side with no pairing under way gives false.
// Callers use it to decide whether to say that pairing stopped.
bool CDeviceParingDlg::closeSide(PairingSide& side) {
    // Taken before anything changes, because stopPairing() clears the busy state that the return
    // value depends on.
    const bool pairing = busy();
    side.host.close();
    side.readBackDone = false;
    // Has to be cleared before stopPairing() or finishIfChecked() runs: both give the active look
    // to each side still marked open, and would put it back on the one just closed.
    side.group->portOpened = false;
    side.nameEdit->setEnabled(false);
    side.group->openButton()->setLook(kPortOpenAvailable);
    side.group->setControlsEnabled(true);
    greyPairing();
    // After the hand-over the master side goes on alone: the slave side is not checked.
    if (job_.sideClosed(side.side()) && pairing) {
        finishIfChecked(); // or the master side's own check does, later
        update();
        return false;
    }
    stopPairing();
    update();
    return pairing;
}

// Closing the master side, or the slave side before it handed over, ends a pairing under way:
// the other modem is left as far as it got, and the page is usable again at once.
void CDeviceParingDlg::stopPairing() {
    if (!busy()) {
        return;
    }
    job_.stop();
    for (PairingSide* side : {&master_, &slave_}) {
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

void CDeviceParingDlg::stopSequenceTimers() {
    master_.host.stopTimer();
    slave_.host.stopTimer();
}

void CDeviceParingDlg::portDataArrived() {
    for (PairingSide* side : {&master_, &slave_}) {
        side->host.portDataArrived();
    }
}

void CDeviceParingDlg::portLineLost(ModemPort& port) {
    for (PairingSide* side : {&master_, &slave_}) {
        if (side->port == &port) {
            endLostLine(*side);
        }
    }
}

// Handles a line that vanished, whether the port reported it or the port list showed it.
// closeSide() clears portOpened, so a second report of the same loss stops at the first test and
// the user gets one message.
void CDeviceParingDlg::endLostLine(PairingSide& side) {
    if (!side.portOpened()) {
        return;
    }
    // The text is fetched before the side is closed, while the host and group still know the port
    // and the walk that was interrupted.
    QString text = side.host.endLostLine(side.group->openedPort(),
                                         side.isMaster() ? tr("Master role") : tr("Slave role"));
    side.group->lineLost();
    if (closeSide(side)) {
        text += QLatin1Char('\n') + QString::fromLatin1(msg::kPairingStopped);
    }
    dialogs::postMessage(text, this);
}

// What each side's session says ------------------------------------------------------------

void PairingSide::settingsRead(WalkId /*walk*/) {
    nameEdit->setEnabled(true);
    pushText(nameEdit, QString::fromStdWString(wanted.name), CDeviceParingDlg::kNameLimit);
    readBackDone = true;
    page.update();
}

void PairingSide::addressRead() {
    page.addressArrived(*this);
}

void PairingSide::written(WalkId /*walk*/) {
    page.job_.written(side());
}

void PairingSide::checkAsked() {
    page.job_.checkAsked(side());
}

void PairingSide::checked(bool listed) {
    page.job_.checked(side(), listed);
    page.finishIfChecked();
}

void PairingSide::linkSeen() {
    page.job_.linkSeen();
    page.finishIfChecked();
}

// A read-back that found no modem, or no address, closes its side; a lost line is ended by
// endLostLine(), which says where the walk stopped.
void PairingSide::failed(const SessionFailure& failure) {
    if (failure.kind == FailureKind::NoListing) {
        page.update();
        dialogs::postMessage(isMaster() ? msg::kMasterNotFound : msg::kSlaveNotFound, &page);
    } else if (failure.kind == FailureKind::NoAddress) {
        if (isMaster()) {
            dialogs::postMessage(msg::kMasterFailed, &page);
        }
    } else {
        return;
    }
    page.closeSide(*this);
}

// Read-back ------------------------------------------------------------------------------------

void CDeviceParingDlg::addressArrived(PairingSide& side) {
    // Runs once per side, in whichever order the modems answer. The first arrival finds the other
    // side not fully read and changes nothing; the second enables the button. The session must
    // already be idle when it reports the address, or fullyRead() would fail for the side that has
    // just arrived.
    side.addressEdit->setText(QString::fromStdWString(side.read.address));
    // Both addresses are needed: each becomes the other modem's bond address.
    if (fullyRead(master_) && fullyRead(slave_)) {
        pairingButton_->setLook(kPairingAvailable);
        pairingButton_->setEnabled(true);
    }
}

// Programming ----------------------------------------------------------------------------------

void CDeviceParingDlg::startPairing() {
    // The button state alone is not enough, as this method is public and a side may have begun
    // another walk since the button was enabled.
    if (!pairingButton_->isEnabled() || busy() || !fullyRead(master_) || !fullyRead(slave_)) {
        return;
    }
    const std::wstring masterName = master_.nameEdit->text().toStdWString();
    const std::wstring slaveName = slave_.nameEdit->text().toStdWString();
    const bool comma = rowOf(Key::Name).commaRefused;
    const QString refused = refusedField({{tr("Master role Device Name"), &masterName, comma},
                                          {tr("Slave role Device Name"), &slaveName, comma}});
    if (!refused.isEmpty()) {
        dialogs::showMessage(refused, this);
        return;
    }
    // Both names are stored only after both have passed, so a refused name leaves the wanted
    // settings of either modem untouched. The names go in before applyPairingTargets(), which
    // completes the two sets from what was read.
    master_.wanted.name = masterName;
    slave_.wanted.name = slaveName;
    applyPairingTargets(master_.wanted, slave_.wanted, master_.read, slave_.read);

    for (PairingSide* side : {&master_, &slave_}) {
        side->group->openButton()->setLook(kPortOpenUnavailable);
        side->group->portCombo()->setEnabled(false);
        side->group->baudCombo()->setEnabled(false);
        side->group->parityCombo()->setEnabled(false);
    }
    job_.start();
    greyPairing();
    setBusy(true);
    update();
}

// The check after pairing ------------------------------------------------------------------------
// The job reads both modems back (engine/pairing.h); once both are in, the page says how it went.

void CDeviceParingDlg::finishIfChecked() {
    // Called whenever a result may have completed the job: a check, a seen link or a closed slave
    // side. Calls that come too early return because the job is not finished, later ones because
    // busy is already cleared, so each pairing is reported once. The Pairing button is left grey
    // here.
    if (!busy() || !job_.finished()) {
        return;
    }
    setBusy(false);
    for (PairingSide* side : {&master_, &slave_}) {
        if (side->portOpened()) {
            side->group->openButton()->setLook(kPortOpenActive);
        }
    }
    update();
    const bool ok = job_.succeeded();
    dialogs::postMessage(ok ? QString::fromLatin1(msg::kPairingOk) : checkReport(), this);
}

// Gives the failure line, then at most one line per side, master first. If the master refused two
// settings and the slave was fine, the report has two lines, the second naming both settings
// separated by a comma. Results other than Unreadable and NotTaken add nothing.
QString CDeviceParingDlg::checkReport() const {
    QStringList lines{QString::fromLatin1(msg::kPairingFailed)};
    for (const PairingSide* side : {&master_, &slave_}) {
        const CheckResult check = job_.result(side->side());
        if (check == CheckResult::Unreadable) {
            lines << QString::fromLatin1(side->isMaster() ? msg::kMasterNotReadBack
                                                          : msg::kSlaveNotReadBack);
        } else if (check == CheckResult::NotTaken) {
            QStringList settings;
            for (const char* setting : side->link.notTaken()) {
                settings << QString::fromLatin1(setting);
            }
            lines << QString::fromLatin1(side->isMaster() ? msg::kMasterNotTaken
                                                          : msg::kSlaveNotTaken) +
                         settings.join(QStringLiteral(", "));
        }
    }
    return lines.join(QLatin1Char('\n'));
}
