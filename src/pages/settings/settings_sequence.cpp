// What the settings page makes of its link's walks: the read-back after Port Open, the save and
// the factory reset (each ending with a re-read), and the terminal. The walks themselves are
// tables in the engine; here their outcomes become the page's looks and messages.

#include "pages/settings/device_set_dlg.h"

#include "engine/settings_schema.h"
#include "pages/common/field_check.h"
#include "pages/common/lost_line.h"
#include "pages/common/port_settings_group.h"
#include "protocol/messages.h"
#include "protocol/text.h"
#include "ui/bitmap_button.h"
#include "ui/dialogs.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

constexpr uint32_t kTerminalCommandBytes = 31;
constexpr size_t kLogLineChars = 255;

const char* reopenText(Reopen reason) {
    switch (reason) {
    case Reopen::StopBits: return msg::kStopBitChanged;
    case Reopen::Parity: return msg::kParityChanged;
    default: return msg::kBaudChanged;
    }
}

} // namespace

void CDeviceSetDlg::tick() {
    link_.tick();
}

void CDeviceSetDlg::portDataArrived() {
    link_.dataArrived();
}

void CDeviceSetDlg::portLineLost(ModemPort& /*port*/) {
    endLostLine();
}

void CDeviceSetDlg::endLostLine() {
    if (!portOpened()) {
        return;
    }
    const QString text = ::endLostLine(link_, group_->openedPort());
    closeAndReset();
    dialogs::postMessage(text, this);
}

void CDeviceSetDlg::stepEnded(const StepEvent& event) {
    if (event.outcome == Outcome::LineLost) {
        return; // endLostLine() closes the port and says where the walk stopped
    }
    switch (event.step) {
    case StepId::ListingWait:
        if (event.outcome == Outcome::Done) {
            listingArrived(event.walk);
        } else if (event.outcome == Outcome::GaveUp) {
            dialogs::postMessage(msg::kModemNotFound, this);
        } else {
            hideNotice(); // a save's re-read: silent, controls stay as the save left them
        }
        break;
    case StepId::AddressWait:
        if (event.outcome == Outcome::Done) {
            addressEdit_->setText(QString::fromStdWString(read().address));
        } else {
            dialogs::postMessage(msg::kModemFailed, this);
        }
        break;
    case StepId::Closing: closeAndReset(); break;
    case StepId::WalkStart: setBusy(true); break;
    case StepId::EntryPause:
        if (event.outcome == Outcome::Reopen) {
            endWithReopenMessage();
        }
        break;
    case StepId::FinalPause: setBusy(false); break;
    default: break;
    }
}

void CDeviceSetDlg::listingArrived(WalkId walk) {
    hideNotice();
    updateControls();
    showReadyLook();
    if (walk == WalkId::ReadBack) {
        readBackDone_ = true;
    }
    update();
}

// Save ---------------------------------------------------------------------------------------

std::vector<TextField> CDeviceSetDlg::textFields(const ModemSettings& settings) {
    return {{tr("Device Name"), &settings.name, rowOf(Key::Name).commaRefused},
            {tr("Pin Code"), &settings.pinCode, rowOf(Key::Pin).commaRefused},
            {tr("Bonded Address"), &settings.bondAddress, rowOf(Key::Bond).commaRefused}};
}

// What is typed is refused before it reaches the wanted settings: nothing is sent.
void CDeviceSetDlg::saveSetting() {
    ModemSettings typed = wanted();
    typed.name = nameEdit_->text().toStdWString();
    typed.pinCode = pinEdit_->text().toStdWString();
    typed.bondAddress = bondEdit_->text().toStdWString();
    if (const QString refused = refusedField(textFields(typed)); !refused.isEmpty()) {
        dialogs::showMessage(refused, this);
        return;
    }
    wanted().name = typed.name;
    wanted().pinCode = typed.pinCode;
    wanted().bondAddress = typed.bondAddress;
    wanted().bondAddressPlain = withoutDashes(wanted().bondAddress);
    showIdleLook();
    update();
    link_.start(walks::kSave);
    showNotice();
}

void CDeviceSetDlg::factoryReset() {
    showIdleLook();
    update();
    applyFactoryDefaults();
    link_.start(walks::kFactoryReset);
}

void CDeviceSetDlg::endWithReopenMessage() {
    setBusy(false);
    hideNotice();
    dialogs::postMessage(reopenText(link_.reopenReason()), this);
}

// Terminal ------------------------------------------------------------------------------------

void CDeviceSetDlg::transmit() {
    if (!readBackDone_) {
        dialogs::showMessage(msg::kPleasePortOpen, this);
        return;
    }
    log_->clear();
    const std::string command = toUtf8(commandEdit_->text().toStdWString());
    if (command.empty()) {
        return;
    }
    if (command.size() > kTerminalCommandBytes) {
        dialogs::showMessage(msg::kCommandTooLong, this);
        return;
    }
    link_.sendTerminalLine(command);
}

void CDeviceSetDlg::terminalLineArrived(std::string_view bytes) {
    std::wstring line = fromBytes(bytes);
    if (line.size() > kLogLineChars) {
        line.resize(kLogLineChars);
    }
    // Shown as plain text: whatever the modem sends is never taken as markup.
    QString text = QString::fromStdWString(line);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QTextCursor cursor = log_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    log_->setTextCursor(cursor);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}
