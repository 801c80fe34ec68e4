// The check after pairing: each modem's listing is read again and compared with what pairing
// wrote, so that a lost or refused command is reported instead of a success. The slave-role
// modem is read as soon as it has been programmed, while the master side is still working. The
// master-role modem may already have linked to the slave by the time it is read: a linked
// modem answers no commands but passes what it receives to the other side, so the bytes of the
// master's listing request arriving on the slave side's line prove the bond and the roles.

#include "pages/pairing/device_paring_dlg.h"

#include "app/bitmap_button.h"
#include "app/dialogs.h"
#include "protocol/at_commands.h"
#include "protocol/messages.h"

namespace {
bool succeeded(CheckResult result) {
    return result == CheckResult::Took || result == CheckResult::Linked;
}

} // namespace

void CDeviceParingDlg::startCheck(PairingSide& side) {
    side.steps.step = kStepCheckSend;
}

void CDeviceParingDlg::checkStep(PairingSide& side) {
    StepState& s = side.steps;
    switch (s.step) {
    case kStepCheckSend:
        s.tickCount = 0;
        s.lineCount = 0;
        s.sendCommand(at::kListSettings);
        s.step = kStepCheckListing;
        if (side.isMaster() && slave_.steps.step == 0) {
            slave_.steps.clearBuffer();
            slave_.steps.step = kStepWatchLink;
        }
        break;
    case kStepCheckListing:
        switch (s.waitStep(StepState::kListingWait)) {
        case StepState::Wait::Done: checkListingArrived(side); break;
        case StepState::Wait::TimedOut: endCheck(side, CheckResult::Unreadable); break;
        case StepState::Wait::Pending: break;
        }
        break;
    case kStepWatchLink:
        if (s.bufferBeginsWith(at::kListSettings)) {
            endCheck(master_, CheckResult::Linked);
        }
        break;
    default: break;
    }
}

void CDeviceParingDlg::checkListingArrived(PairingSide& side) {
    ModemSettings listed = side.read;
    side.steps.parseSettingsListing(listed, side.listingVariant());
    side.notTaken = settingsNotTaken(side.wanted, listed);
    copySettings(side.read, listed);
    endCheck(side, side.notTaken.empty() ? CheckResult::Took : CheckResult::NotTaken);
}

void CDeviceParingDlg::endCheck(PairingSide& side, CheckResult result) {
    side.check = result;
    side.steps.step = 0;
    if (side.isMaster() && slave_.steps.step == kStepWatchLink) {
        slave_.steps.step = 0;
    }
    finishIfChecked();
}

void CDeviceParingDlg::finishIfChecked() {
    if (!busy_ || master_.check == CheckResult::Pending || slave_.check == CheckResult::Pending) {
        return;
    }
    setBusy(false);
    for (PairingSide* side : {&master_, &slave_}) {
        if (side->portOpened()) {
            side->group->openButton()->setLook(kPortOpenActive);
        }
    }
    update();
    const bool ok = succeeded(master_.check) && succeeded(slave_.check);
    dialogs::postMessage(ok ? QString::fromLatin1(msg::kPairingOk) : checkReport(), this);
}

QString CDeviceParingDlg::checkReport() const {
    QStringList lines{QString::fromLatin1(msg::kPairingFailed)};
    for (const PairingSide* side : {&master_, &slave_}) {
        if (side->check == CheckResult::Unreadable) {
            lines << QString::fromLatin1(side->isMaster() ? msg::kMasterNotReadBack
                                                          : msg::kSlaveNotReadBack);
        } else if (side->check == CheckResult::NotTaken) {
            QStringList settings;
            for (const char* setting : side->notTaken) {
                settings << QString::fromLatin1(setting);
            }
            lines << QString::fromLatin1(side->isMaster() ? msg::kMasterNotTaken
                                                          : msg::kSlaveNotTaken) +
                         settings.join(QStringLiteral(", "));
        }
    }
    return lines.join(QLatin1Char('\n'));
}
