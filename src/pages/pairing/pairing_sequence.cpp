// The pairing page's sequences, one per side, each on its own 10 ms timer: the read-back when
// the side's port opens (steps 1-7, failure 30), and the programming of the pair (steps 10-15)
// that the Pairing button starts on the slave side and that the slave side hands over to the
// master side. Every limit counts ticks of silence on the side's line.

#include "pages/pairing/device_paring_dlg.h"

#include "app/bitmap_button.h"
#include "app/dialogs.h"
#include "app/edit_text.h"
#include "protocol/at_commands.h"
#include "protocol/messages.h"

#include <QComboBox>
#include <QLineEdit>

namespace {

// Read-back.
constexpr uint8_t kListingTries = 2;
constexpr uint8_t kStepClose = 30;

// Programming.
constexpr int32_t kPass = 20;
constexpr int32_t kOkWaitLimit = 430;
constexpr int32_t kFinalPause = 10;

// The slave side pauses longer after a command than the master side.
int32_t quietPause(const PairingSide& side) {
    return side.isMaster() ? 10 : 50;
}
int32_t entryPause(const PairingSide& side) {
    return side.isMaster() ? 30 : 50;
}

// Listing and address read, nothing running.
bool fullyRead(const PairingSide& side) {
    return side.readBackDone && side.steps.step == 0;
}

} // namespace

void CDeviceParingDlg::portDataArrived() {
    for (PairingSide* side : {&master_, &slave_}) {
        StepState& s = side->steps;
        s.drain([&] {
            if (s.step == kStepCheckListing) {
                s.ruleListing();
            } else {
                s.applySharedRule(side->read.atE == 1);
            }
        });
    }
}

void CDeviceParingDlg::tickSide(PairingSide& side) {
    const uint8_t step = side.steps.step;
    if (step >= kStepProgram && step <= kStepProgramEnd) {
        programStep(side);
    } else if (step >= kStepCheckSend) {
        checkStep(side);
    } else {
        readBackStep(side);
    }
    side.steps.endTick();
}

// Read-back ------------------------------------------------------------------------------------

void CDeviceParingDlg::readBackStep(PairingSide& side) {
    switch (side.steps.readBackStep(std::nullopt)) {
    case StepState::ReadBack::ListingArrived: listingArrived(side); break;
    case StepState::ReadBack::ListingTimedOut: listingTimedOut(side); break;
    case StepState::ReadBack::AddressArrived: addressArrived(side); break;
    case StepState::ReadBack::AddressTimedOut:
        side.steps.step = kStepClose;
        if (side.isMaster()) {
            dialogs::postMessage(msg::kMasterFailed, this);
        }
        break;
    case StepState::ReadBack::OtherStep:
        if (side.steps.step == kStepClose) {
            closeSide(side);
        }
        break;
    case StepState::ReadBack::Running: break;
    }
}

void CDeviceParingDlg::listingTimedOut(PairingSide& side) {
    if (++side.readRetries < kListingTries) {
        side.steps.step = 1;
        return;
    }
    side.readRetries = 0;
    side.steps.step = kStepClose;
    update();
    dialogs::postMessage(side.isMaster() ? msg::kMasterNotFound : msg::kSlaveNotFound, this);
}

void CDeviceParingDlg::listingArrived(PairingSide& side) {
    side.steps.parseSettingsListing(side.read, side.listingVariant());
    copySettings(side.wanted, side.read);
    side.nameEdit->setEnabled(true);
    pushText(side.nameEdit, QString::fromStdWString(side.wanted.name), kNameLimit);
    side.readBackDone = true;
    side.steps.step = 5;
    update();
}

void CDeviceParingDlg::addressArrived(PairingSide& side) {
    side.steps.parseAddressReply(side.read);
    side.wanted.address = side.read.address;
    side.addressEdit->setText(QString::fromStdWString(side.read.address));
    side.steps.step = 0;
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
    masterWanted.name = master_.nameEdit->text().toStdWString();
    slaveWanted.name = slave_.nameEdit->text().toStdWString();
    if (masterRead.pinCode != slaveRead.pinCode) {
        slaveWanted.pinCode = masterRead.pinCode;
    }
    slaveWanted.bondAddress = masterRead.address;
    slaveWanted.bondAddressPlain = withoutDashes(masterRead.address);
    slaveWanted.atH = 1;
    slaveWanted.atR = 1;
    masterWanted.bondAddress = slaveRead.address;
    masterWanted.bondAddressPlain = withoutDashes(slaveRead.address);
    masterWanted.atH = 1;
    masterWanted.atO = 0;
    masterWanted.atR = 0;

    for (PairingSide* side : {&master_, &slave_}) {
        side->group->openButton()->setLook(kPortOpenUnavailable);
        side->group->portCombo()->setEnabled(false);
        side->group->baudCombo()->setEnabled(false);
        side->group->parityCombo()->setEnabled(false);
        side->check = CheckResult::Pending;
        side->notTaken.clear();
    }
    slave_.steps.step = kStepProgram;
    greyPairing();
    setBusy(true);
    update();
}

void CDeviceParingDlg::programStep(PairingSide& side) {
    StepState& s = side.steps;
    switch (s.step) {
    case 10:
        s.tickCount = 0;
        s.resetWalk();
        if (side.read.atQ == 1) {
            s.sendCommand(at::kResultCodesOn); // a quiet modem could not confirm anything
            s.step = 11;
        } else {
            s.step = 12;
        }
        break;
    case 11:
        if (s.pauseStep(quietPause(side))) {
            s.step = 12;
        }
        break;
    case 12: {
        const auto pass = s.walkPass(kPass, kProgrammingEntries, [&](uint8_t index) {
            auto entry = programmingEntry(side.role, index, side.wanted, side.read);
            if (!entry) {
                return std::optional<std::wstring>();
            }
            s.waitForOk = s.waitForOk || entry->marked;
            return std::optional(entry->command);
        });
        // An entry with nothing to send costs one pass; only after the last one does the walk
        // move on without a command.
        if (pass == StepState::Pass::Sent ||
            (pass == StepState::Pass::Skipped && s.saveIndex >= kProgrammingEntries)) {
            s.step = 13;
        }
        break;
    }
    case 13:
        if (!s.pauseStep(entryPause(side))) {
            break;
        }
        switch (s.afterWalk(kProgrammingEntries)) {
        case StepState::After::Over: s.step = 15; break;
        case StepState::After::OkWait: s.step = 14; break;
        case StepState::After::Again: s.step = 12; break;
        }
        break;
    case 14:
        if (s.okWaitStep(kOkWaitLimit, PollMode::NonZeroOnly) != StepState::OkWait::Pending) {
            s.step = 12;
        }
        break;
    case 15:
        if (s.pauseStep(kFinalPause)) {
            programmingDone(side);
        }
        break;
    default: break;
    }
}

// The slave side hands over to the master side; each side's modem is then read back.
void CDeviceParingDlg::programmingDone(PairingSide& side) {
    if (!side.isMaster()) {
        master_.steps.step = kStepProgram;
    }
    startCheck(side);
}
