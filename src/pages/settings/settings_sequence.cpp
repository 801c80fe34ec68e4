// The settings page's command sequences: read-back (steps 1-7, 30), save and factory reset
// (steps 10-15, ending with a re-read through steps 3-4) and the terminal (step 0 in terminal
// mode). One tick is 10 ms; every limit counts ticks of silence on the line.

#include "pages/settings/device_set_dlg.h"

#include "app/bitmap_button.h"
#include "app/dialogs.h"
#include "pages/common/port_settings_group.h"
#include "protocol/at_commands.h"
#include "protocol/messages.h"
#include "protocol/text.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace {

// Read-back.
constexpr uint8_t kListingTries = 2;
constexpr uint8_t kStepClose = 30;

// Save.
constexpr uint8_t kSaveEntries = 14;
constexpr int32_t kQuietPause = 50;
constexpr int32_t kSavePass = 10;
constexpr int32_t kSavePause = 10;
constexpr int32_t kOkWaitLimit = 300;
constexpr int32_t kFinalPause = 10;

constexpr uint8_t kReopenBaud = 1;
constexpr uint8_t kReopenStopBits = 2;
constexpr uint8_t kReopenParity = 3;

constexpr uint32_t kTerminalCommandBytes = 31;
constexpr size_t kLogLineChars = 255;

} // namespace

void CDeviceSetDlg::tick() {
    if (steps_.step >= 10 && steps_.step <= 15) {
        saveStep();
    } else {
        readBackStep();
    }
    steps_.endTick();
}

void CDeviceSetDlg::portDataArrived() {
    steps_.drain([this] {
        if (steps_.step == 0 && steps_.sequenceMode == kModeTerminal) {
            appendLog();
        }
        steps_.applySharedRule(localRead.atE == 1);
    });
}

void CDeviceSetDlg::readBackStep() {
    switch (steps_.readBackStep(kModeAddressRead)) {
    case StepState::ReadBack::ListingArrived: listingArrived(); break;
    case StepState::ReadBack::ListingTimedOut: listingTimedOut(); break;
    case StepState::ReadBack::AddressArrived: addressArrived(); break;
    case StepState::ReadBack::AddressTimedOut:
        steps_.step = kStepClose;
        dialogs::postMessage(msg::kModemFailed, this);
        break;
    case StepState::ReadBack::OtherStep:
        if (steps_.step == kStepClose) {
            closeAndReset();
        }
        break;
    case StepState::ReadBack::Running: break;
    }
}

void CDeviceSetDlg::listingArrived() {
    hideNotice();
    steps_.parseSettingsListing(localRead);
    copySettings(localWanted, localRead);
    updateControls();
    showReadyLook();
    if (steps_.sequenceMode == kModeReadBack) {
        readBackDone_ = true;
        steps_.step = 5;
    } else {
        steps_.step = 0;
    }
    update();
}

void CDeviceSetDlg::listingTimedOut() {
    if (steps_.sequenceMode != kModeReadBack) {
        steps_.step = 0; // a save's re-read: silent, controls stay as the save left them
        hideNotice();
        return;
    }
    ++readRetries_;
    if (readRetries_ < kListingTries) {
        steps_.step = 1;
        return;
    }
    readRetries_ = 0;
    steps_.step = kStepClose;
    dialogs::postMessage(msg::kModemNotFound, this);
}

void CDeviceSetDlg::addressArrived() {
    steps_.parseAddressReply(localRead);
    localWanted.address = localRead.address;
    addressEdit_->setText(QString::fromStdWString(localRead.address));
    steps_.step = 0;
}

// Save ---------------------------------------------------------------------------------------

void CDeviceSetDlg::saveSetting() {
    localWanted.name = nameEdit_->text().toStdWString();
    localWanted.pinCode = pinEdit_->text().toStdWString();
    localWanted.bondAddress = bondEdit_->text().toStdWString();
    localWanted.bondAddressPlain = withoutDashes(localWanted.bondAddress);
    showIdleLook();
    update();
    reopenReason_ = 0;
    steps_.step = 10;
    showNotice();
}

void CDeviceSetDlg::factoryReset() {
    showIdleLook();
    update();
    applyFactoryDefaults();
    reopenReason_ = 0;
    steps_.step = 10;
}

void CDeviceSetDlg::saveStep() {
    StepState& s = steps_;
    switch (s.step) {
    case 10:
        s.tickCount = 0;
        s.resetWalk();
        setBusy(true);
        if (localRead.atQ == 1) {
            s.sendCommand(at::kResultCodesOn); // a quiet modem could not confirm anything
            s.step = 11;
        } else {
            s.step = 12;
        }
        break;
    case 11:
        if (s.pauseStep(kQuietPause)) {
            s.step = 12;
        }
        break;
    case 12:
        if (s.walkPass(kSavePass, kSaveEntries, [this](uint8_t i) {
                return prepareSaveEntry(i);
            }) != StepState::Pass::NotYet) {
            s.step = 13;
        }
        break;
    case 13:
        if (!s.pauseStep(kSavePause)) {
            break;
        }
        if (reopenReason_ != 0) {
            endWithReopenMessage();
            break;
        }
        switch (s.afterWalk(kSaveEntries)) {
        case StepState::After::Over: s.step = 15; break;
        case StepState::After::OkWait: s.step = 14; break;
        case StepState::After::Again: s.step = 12; break;
        }
        break;
    case 14:
        if (s.okWaitStep(kOkWaitLimit, PollMode::IncludingZero) != StepState::OkWait::Pending) {
            s.step = 12;
        }
        break;
    case 15:
        if (s.pauseStep(kFinalPause)) {
            setBusy(false);
            s.step = 3;
        }
        break;
    default: break;
    }
}

std::optional<std::wstring> CDeviceSetDlg::prepareSaveEntry(uint8_t index) {
    const ModemSettings& w = localWanted;
    const ModemSettings& r = localRead;
    auto confirmed = [this](std::wstring command) {
        steps_.waitForOk = true;
        return command;
    };
    auto reopen = [this](uint8_t reason, std::wstring command) {
        reopenReason_ = reason;
        return command;
    };
    switch (index) {
    case 0: return w.atE != r.atE ? std::optional(at::echo(w.atE)) : std::nullopt;
    case 1:
        return w.bondAddress != r.bondAddress ? std::optional(at::bondAddress(w.bondAddressPlain))
                                              : std::nullopt;
    case 2: return w.atG != r.atG ? std::optional(at::sleepMode(w.atG)) : std::nullopt;
    case 3: return w.name != r.name ? std::optional(at::name(w.name)) : std::nullopt;
    case 4: return w.pinCode != r.pinCode ? std::optional(at::pinCode(w.pinCode)) : std::nullopt;
    case 5: return w.atX != r.atX ? std::optional(at::escapeMode(w.atX)) : std::nullopt;
    case 6: return w.atC != r.atC ? std::optional(confirmed(at::flowControl(w.atC))) : std::nullopt;
    case 7:
        return w.atH != r.atH ? std::optional(confirmed(at::discoverable(w.atH))) : std::nullopt;
    case 8: return w.atR != r.atR ? std::optional(confirmed(at::role(w.atR))) : std::nullopt;
    case 9: return w.atO != r.atO ? std::optional(confirmed(at::autoConnect(w.atO))) : std::nullopt;
    case 10: return at::resultCodes(w.atQ);
    case 11:
        return w.atL != r.atL ? std::optional(reopen(kReopenBaud, at::baudCode(w.atL)))
                              : std::nullopt;
    case 12:
        return w.atK != r.atK ? std::optional(reopen(kReopenStopBits, at::stopBits(w.atK)))
                              : std::nullopt;
    case 13:
        return w.atM != r.atM ? std::optional(reopen(kReopenParity, at::parity(w.atM)))
                              : std::nullopt;
    default: return std::nullopt;
    }
}

void CDeviceSetDlg::endWithReopenMessage() {
    steps_.step = 0;
    steps_.sequenceMode = kModeNone;
    setBusy(false);
    hideNotice();
    const char* text = reopenReason_ == kReopenBaud       ? msg::kBaudChanged
                       : reopenReason_ == kReopenStopBits ? msg::kStopBitChanged
                                                          : msg::kParityChanged;
    reopenReason_ = 0;
    dialogs::postMessage(text, this);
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
    steps_.step = 0;
    steps_.sequenceMode = kModeTerminal;
    steps_.sendCommand(command);
}

void CDeviceSetDlg::appendLog() {
    std::wstring line = fromBytes(steps_.bufferText());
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
