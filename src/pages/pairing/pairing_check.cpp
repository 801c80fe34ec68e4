// The check after pairing: each modem's listing is read again and compared with what pairing
// wrote, so that a lost or refused command is reported instead of a success. The slave-role
// modem is read as soon as it has been programmed, while the master side is still working. The
// master-role modem may already have linked to the slave by the time it is read: a linked
// modem answers no commands but passes what it receives to the other side, so the bytes of the
// master's listing request arriving on the slave side's line prove the bond and the roles.

#include "pages/pairing/device_paring_dlg.h"

#include "protocol/messages.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

namespace {
bool succeeded(CheckResult result) {
    return result == CheckResult::Took || result == CheckResult::Linked ||
           result == CheckResult::NotChecked;
}

} // namespace

// The master's listing request is watched for on the slave side's line.
void CDeviceParingDlg::checkAsked(PairingSide& side) {
    if (side.isMaster() && slave_.portOpened() && slave_.link.idle()) {
        slave_.link.start(walks::kWatchLink);
    }
}

void CDeviceParingDlg::endCheck(PairingSide& side, CheckResult result) {
    side.check = result;
    side.link.stop();
    if (side.isMaster() && slave_.link.running(walks::kWatchLink)) {
        slave_.link.stop();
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
