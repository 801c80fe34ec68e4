// What the pairing page makes of its two links' walks: the read-back when a side's port opens,
// and the programming of the pair that the Pairing button starts on the slave side and that
// the slave side hands over to the master side. The walks are tables in the engine.

#include "pages/pairing/device_paring_dlg.h"

#include "engine/codes.h"
#include "engine/pairing.h"
#include "engine/settings_schema.h"
#include "pages/common/field_check.h"
#include "pages/common/lost_line.h"
#include "protocol/messages.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"
#include "ui/edit_text.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Listing and address read, nothing running.
bool fullyRead(const PairingSide& side) {
    return side.readBackDone && side.link.idle();
}

} // namespace

void CDeviceParingDlg::portDataArrived() {
    for (PairingSide* side : {&master_, &slave_}) {
        side->link.dataArrived();
    }
}

void CDeviceParingDlg::portLineLost(ModemPort& port) {
    for (PairingSide* side : {&master_, &slave_}) {
        if (side->port.get() == &port) {
            endLostLine(*side);
        }
    }
}

void CDeviceParingDlg::endLostLine(PairingSide& side) {
    if (!side.portOpened()) {
        return;
    }
    QString text = ::endLostLine(side.link, side.group->openedPort(),
                                 side.isMaster() ? tr("Master role") : tr("Slave role"));
    if (closeSide(side)) {
        text += QLatin1Char('\n') + QString::fromLatin1(msg::kPairingStopped);
    }
    dialogs::postMessage(text, this);
}

void CDeviceParingDlg::tickSide(PairingSide& side) {
    side.link.tick();
}

void CDeviceParingDlg::sideStepEnded(PairingSide& side, const StepEvent& event) {
    if (event.outcome == Outcome::LineLost) {
        return; // endLostLine() closes the side and says where the walk stopped
    }
    const bool done = event.outcome == Outcome::Done;
    switch (event.step) {
    case StepId::ListingWait:
        if (done) {
            listingArrived(side);
        } else if (event.outcome == Outcome::GaveUp) {
            update();
            dialogs::postMessage(side.isMaster() ? msg::kMasterNotFound : msg::kSlaveNotFound,
                                 this);
        }
        break;
    case StepId::AddressWait:
        if (done) {
            addressArrived(side);
        } else if (side.isMaster()) {
            dialogs::postMessage(msg::kMasterFailed, this);
        }
        break;
    case StepId::Closing: closeSide(side); break;
    case StepId::FinalPause: programmingDone(side); break;
    case StepId::CheckAsk: checkAsked(side); break;
    case StepId::CheckWait:
        endCheck(side, !done                          ? CheckResult::Unreadable
                       : side.link.notTaken().empty() ? CheckResult::Took
                                                      : CheckResult::NotTaken);
        break;
    case StepId::WatchLink: endCheck(master_, CheckResult::Linked); break;
    default: break;
    }
}

// Read-back ------------------------------------------------------------------------------------

void CDeviceParingDlg::listingArrived(PairingSide& side) {
    side.nameEdit->setEnabled(true);
    pushText(side.nameEdit, QString::fromStdWString(side.wanted.name), kNameLimit);
    side.readBackDone = true;
    update();
}

void CDeviceParingDlg::addressArrived(PairingSide& side) {
    side.addressEdit->setText(QString::fromStdWString(side.read.address));
    // Both addresses are needed: each becomes the other modem's bond address.
    if (fullyRead(master_) && fullyRead(slave_)) {
        pairingButton_->setLook(kPairingAvailable);
        pairingButton_->setEnabled(true);
    }
}

// Programming ----------------------------------------------------------------------------------

void CDeviceParingDlg::startPairing() {
    if (!pairingButton_->isEnabled() || busy_ || !fullyRead(master_) || !fullyRead(slave_)) {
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
    master_.wanted.name = masterName;
    slave_.wanted.name = slaveName;
    applyPairingTargets(master_.wanted, slave_.wanted, master_.read, slave_.read);

    for (PairingSide* side : {&master_, &slave_}) {
        side->group->openButton()->setLook(kPortOpenUnavailable);
        side->group->portCombo()->setEnabled(false);
        side->group->baudCombo()->setEnabled(false);
        side->group->parityCombo()->setEnabled(false);
        side->check = CheckResult::Pending;
    }
    handedOver_ = false;
    slave_.link.start(slave_.programWalk());
    greyPairing();
    setBusy(true);
    update();
}

// The slave side hands over to the master side; each side's modem is then read back.
void CDeviceParingDlg::programmingDone(PairingSide& side) {
    if (!side.isMaster()) {
        handedOver_ = true;
        master_.link.start(master_.programWalk());
    }
    side.link.start(walks::kCheck);
}
