// The connection page's command sequences: read-back (steps 1-7, 30), device search (10-16),
// Cancel Search (through step 1) and connect (32-34). One tick is 10 ms; every limit counts
// ticks of silence on the line.
//
// Search and connect work by changing the modem's settings: before a search it is made master
// with auto-connect off; to connect, the chosen address becomes its remote address and
// auto-connect is switched on, so the modem connects by itself.

#include "pages/connection/device_connect_dlg.h"

#include "app/dialogs.h"
#include "protocol/at_commands.h"
#include "protocol/messages.h"
#include "protocol/text.h"

#include <QListWidget>

namespace {

// Steps.
constexpr uint8_t kStepSearchStart = 10;
constexpr uint8_t kStepSearchWalk = 12;
constexpr uint8_t kStepSearchAfterWalk = 13;
constexpr uint8_t kStepSearchOkWait = 14;
constexpr uint8_t kStepInquiryStart = 15;
constexpr uint8_t kStepInquiry = 16;
constexpr uint8_t kStepClose = 30;
constexpr uint8_t kStepConnectWalk = 32;
constexpr uint8_t kStepConnectAfterWalk = 33;
constexpr uint8_t kStepConnectOkWait = 34;

// Read-back.
constexpr uint8_t kListingTries = 2;

// Walks.
constexpr uint8_t kWalkEntries = 5;
constexpr int32_t kWalkPass = 10;
constexpr int32_t kWalkPause = 50;
constexpr int32_t kOkWaitLimit = 430;
constexpr uint8_t kResultCodesOn = 0;
constexpr uint8_t kMaster = 0;
constexpr uint8_t kAutoConnectOn = 0;
constexpr uint8_t kAutoConnectOff = 1;

// Search.
constexpr int32_t kInquiryPause = 10;
constexpr int32_t kInquiryWait = 6100;
constexpr uint32_t kShortestListedLine = 11;
constexpr std::string_view kInquiryResults = "Inquiry Results:";
constexpr std::string_view kInquiryEnd = "Inquiry End.";
constexpr qsizetype kRowChars = 255;

// The text a row shows: the line as received, without its line end.
QString rowText(std::string_view line) {
    QString text = QString::fromStdWString(fromBytes(line));
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r'))) {
        text.chop(1);
    }
    return text.left(kRowChars);
}

} // namespace

void CDeviceConnectDlg::tick() {
    switch (steps_.step) {
    case kStepSearchStart:
    case kStepSearchWalk:
    case kStepSearchAfterWalk:
    case kStepSearchOkWait:
    case kStepInquiryStart:
    case kStepInquiry: searchStep(); break;
    case kStepConnectWalk:
    case kStepConnectAfterWalk:
    case kStepConnectOkWait: connectStep(); break;
    default: readBackStep(); break;
    }
    steps_.endTick();
}

void CDeviceConnectDlg::portDataArrived() {
    steps_.drain([this] {
        switch (steps_.step) {
        case kStepInquiry: inquiryRule(); break;
        case kStepConnectOkWait: steps_.ruleOkAndClear(); break;
        default: steps_.applySharedRule(connectRead.atE == 1); break;
        }
    });
}

// Read-back and Cancel Search ------------------------------------------------------------------

void CDeviceConnectDlg::readBackStep() {
    StepState& s = steps_;
    if (s.step == 1 && s.sequenceMode == kModeSearchEnd) {
        s.tickCount = 0;
        s.step = 0;
        s.sequenceMode = kModeNone;
        showReadyLook();
        s.sendCommand(at::kAttention); // ends a search in progress; no reply awaited
        return;
    }
    switch (s.readBackStep(kModeAddressRead)) {
    case StepState::ReadBack::ListingArrived: listingArrived(); break;
    case StepState::ReadBack::ListingTimedOut: listingTimedOut(); break;
    case StepState::ReadBack::AddressArrived: addressArrived(); break;
    case StepState::ReadBack::AddressTimedOut:
        s.step = kStepClose;
        dialogs::postMessage(msg::kModemFailed, this);
        break;
    case StepState::ReadBack::OtherStep:
        if (s.step == kStepClose) {
            closeAndReset();
        }
        break;
    case StepState::ReadBack::Running: break;
    }
}

void CDeviceConnectDlg::listingArrived() {
    steps_.parseSettingsListing(connectRead);
    copySettings(connectWanted, connectRead);
    updateControls();
    showReadyLook();
    clearResults();
    readBackDone_ = true;
    steps_.step = 5; // Search Devices is usable while the address is read
    update();
}

void CDeviceConnectDlg::listingTimedOut() {
    ++readRetries_;
    if (readRetries_ < kListingTries) {
        steps_.step = 1; // once more from "AT", without a word
        return;
    }
    readRetries_ = 0;
    steps_.step = kStepClose;
    dialogs::postMessage(msg::kModemNotFound, this);
}

void CDeviceConnectDlg::addressArrived() {
    steps_.parseAddressReply(connectRead);
    connectWanted.address = connectRead.address;
    steps_.step = 0;
    steps_.sequenceMode = kModeNone;
    if (connectWanted.atR == 1) {
        dialogs::postMessage(msg::kCurrentIsSlave, this);
    }
}

void CDeviceConnectDlg::cancelSearch() {
    steps_.step = 1;
    steps_.sequenceMode = kModeSearchEnd;
    resultsReady_ = true;
}

// Search ---------------------------------------------------------------------------------------

void CDeviceConnectDlg::searchDevices() {
    showSearchingLook();
    clearResults();
    connectWanted.atO = kAutoConnectOff;
    connectWanted.atR = kMaster;
    steps_.step = kStepSearchStart;
    steps_.sequenceMode = kModeDeviceSearch;
    resultsReady_ = false;
    update();
}

void CDeviceConnectDlg::searchStep() {
    StepState& s = steps_;
    switch (s.step) {
    case kStepSearchStart:
        s.tickCount = kWalkPass + 1; // the first pass follows at the next tick
        s.resetWalk();
        s.step = kStepSearchWalk;
        break;
    case kStepSearchWalk:
        if (s.walkPass(kWalkPass, kWalkEntries, [this](uint8_t i) {
                return prepareSearchEntry(i);
            }) != StepState::Pass::NotYet) {
            s.step = kStepSearchAfterWalk;
        }
        break;
    case kStepSearchAfterWalk:
        if (s.pauseStep(kWalkPause)) {
            switch (s.afterWalk(kWalkEntries)) {
            case StepState::After::Over: s.step = kStepInquiryStart; break;
            case StepState::After::OkWait: s.step = kStepSearchOkWait; break;
            case StepState::After::Again: s.step = kStepSearchWalk; break;
            }
        }
        break;
    case kStepSearchOkWait:
        if (s.okWaitStep(kOkWaitLimit, PollMode::IncludingZero) != StepState::OkWait::Pending) {
            s.step = kStepSearchWalk;
        }
        break;
    case kStepInquiryStart:
        if (s.pauseStep(kInquiryPause)) {
            clearResults(); // the message rows show only while the walk runs
            s.sendCommand(at::kInquiry);
            s.step = kStepInquiry;
        }
        break;
    case kStepInquiry:
        switch (s.waitStep(kInquiryWait)) {
        case StepState::Wait::Done: s.step = 0; break; // "Inquiry End." set the ready look
        case StepState::Wait::TimedOut:
            s.tickCount = 0; // silent for a minute: give up, the searching look stays
            s.step = 0;
            break;
        case StepState::Wait::Pending: break;
        }
        break;
    default: break;
    }
}

std::optional<std::wstring> CDeviceConnectDlg::prepareSearchEntry(uint8_t index) {
    const ModemSettings& w = connectWanted;
    const ModemSettings& r = connectRead;
    switch (index) {
    case 0: return w.atE != r.atE ? std::optional(at::echo(w.atE)) : std::nullopt;
    case 1:
    case 4: return at::resultCodes(kResultCodesOn);
    case 2:
        if (r.atR == w.atR) {
            return std::nullopt;
        }
        addResultRow(msg::kSetMasterRow, 0);
        steps_.waitForOk = true;
        return at::role(w.atR);
    case 3:
        if (r.atO == w.atO) {
            return std::nullopt;
        }
        addResultRow(msg::kDisableAutoConnectRow, 0);
        steps_.waitForOk = true;
        return at::autoConnect(w.atO);
    default: return std::nullopt;
    }
}

void CDeviceConnectDlg::inquiryRule() {
    const std::string_view line = steps_.bufferText();
    if (line.size() >= kShortestListedLine) {
        if (steps_.bufferBeginsWith(kInquiryResults)) {
            addResultRow(line, 0);
        } else if (steps_.bufferBeginsWith(kInquiryEnd)) {
            addResultRow(line, 0);
            steps_.stepDone = true;
            resultsReady_ = true;
            showReadyLook();
            update();
        } else {
            addResultRow(line, resultCount_ + 1);
            ++resultCount_;
        }
    }
    steps_.clearBuffer();
}

// Rows at 0 are messages and the inquiry's header and end lines; result n goes to row n.
void CDeviceConnectDlg::addResultRow(std::string_view line, int n) {
    if (n >= 1 && n <= inquiry::kMaxDevices) {
        deviceAddresses_[static_cast<size_t>(n - 1)] = inquiry::addressOfLine(line);
    }
    list_->insertItem(std::min(n, list_->count()), rowText(line));
}

void CDeviceConnectDlg::rowClicked(int row) {
    // Nothing to choose before a search has ended or while a connect runs.
    if (!resultsReady_ || busy_) {
        return;
    }
    const QListWidgetItem* item = list_->item(row);
    const int number =
        item != nullptr ? inquiry::deviceNumberOfRow(item->text().toStdWString()) : 0;
    // A row without an address would connect the modem to whatever it was bonded to before.
    if (number > 0 && !deviceAddress(number).empty()) {
        showDeviceChosenLook();
        deviceNumber_ = number;
    } else {
        showNoDeviceLook();
        deviceNumber_ = 0;
    }
}

// Connect --------------------------------------------------------------------------------------

void CDeviceConnectDlg::connectToDevice() {
    if (deviceNumber_ < 1) {
        return;
    }
    showConnectingLook();
    connectWanted.bondAddressPlain = deviceAddress(deviceNumber_);
    steps_.step = kStepConnectWalk;
    steps_.sequenceMode = kModeSearchEnd;
    setBusy(true);
    steps_.resetWalk();
}

void CDeviceConnectDlg::connectStep() {
    StepState& s = steps_;
    switch (s.step) {
    case kStepConnectWalk:
        if (s.walkPass(kWalkPass, kWalkEntries, [this](uint8_t i) {
                return prepareConnectEntry(i);
            }) != StepState::Pass::NotYet) {
            s.step = kStepConnectAfterWalk;
        }
        break;
    case kStepConnectAfterWalk:
        if (s.pauseStep(kWalkPause)) {
            switch (s.afterWalk(kWalkEntries)) {
            case StepState::After::Over: endConnectWalk(); break;
            case StepState::After::OkWait: s.step = kStepConnectOkWait; break;
            case StepState::After::Again: s.step = kStepConnectWalk; break;
            }
        }
        break;
    case kStepConnectOkWait:
        if (s.okWaitStep(kOkWaitLimit, PollMode::IncludingZero) != StepState::OkWait::Pending) {
            s.step = kStepConnectWalk;
        }
        break;
    default: break;
    }
}

std::optional<std::wstring> CDeviceConnectDlg::prepareConnectEntry(uint8_t index) {
    ModemSettings& w = connectWanted;
    const ModemSettings& r = connectRead;
    switch (index) {
    case 0: return w.atE != r.atE ? std::optional(at::echo(w.atE)) : std::nullopt;
    case 1: return at::bondAddress(w.bondAddressPlain);
    case 2:
        w.atO = kAutoConnectOn;
        steps_.waitForOk = true;
        return at::autoConnect(w.atO);
    case 3:
    case 4: return at::resultCodes(w.atQ); // the modem's own choice from the read-back
    default: return std::nullopt;
    }
}

void CDeviceConnectDlg::endConnectWalk() {
    steps_.tickCount = 0;
    setBusy(false);
    resultsReady_ = false;
    steps_.step = 0;
    steps_.sequenceMode = kModeNone;
    dialogs::postMessage(msg::kConnectModem, this);
    showIdleLook();
    update();
}
