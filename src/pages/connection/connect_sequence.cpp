// What the connection page makes of its link's walks: the read-back after Port Open, the
// device search, Cancel Search and the connect. The walks are tables in the engine; here their
// outcomes become the page's rows, looks and messages.
//
// Search and connect work by changing the modem's settings: before a search it is made master
// with auto-connect off; to connect, the chosen address becomes its remote address and
// auto-connect is switched on, so the modem connects by itself.

#include "pages/connection/device_connect_dlg.h"

#include "engine/codes.h"
#include "pages/common/lost_line.h"
#include "pages/common/port_settings_group.h"
#include "protocol/messages.h"
#include "protocol/text.h"
#include "ui/dialogs.h"

#include <QListWidget>

namespace {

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
    link_.tick();
}

void CDeviceConnectDlg::portDataArrived() {
    link_.dataArrived();
}

void CDeviceConnectDlg::portLineLost(ModemPort& /*port*/) {
    endLostLine();
}

void CDeviceConnectDlg::endLostLine() {
    if (!portOpened()) {
        return;
    }
    const QString text = ::endLostLine(link_, group_->openedPort());
    closeAndReset();
    dialogs::postMessage(text, this);
}

void CDeviceConnectDlg::stepEnded(const StepEvent& event) {
    if (event.outcome == Outcome::LineLost) {
        return; // endLostLine() closes the port and says where the walk stopped
    }
    const bool done = event.outcome == Outcome::Done;
    switch (event.step) {
    case StepId::ListingWait:
        if (done) {
            listingArrived();
        } else if (event.outcome == Outcome::GaveUp) {
            dialogs::postMessage(msg::kModemNotFound, this);
        }
        break;
    case StepId::AddressWait:
        if (done) {
            addressArrived();
        } else {
            dialogs::postMessage(msg::kModemFailed, this);
        }
        break;
    case StepId::Closing: closeAndReset(); break;
    case StepId::InquiryPause: clearResults(); break; // the message rows show only while walking
    case StepId::CancelSearch: showReadyLook(); break;
    case StepId::EntryPause:
        if (event.walk == WalkId::Connect && done) {
            endConnectWalk();
        }
        break;
    default: break;
    }
}

void CDeviceConnectDlg::listingArrived() {
    updateControls();
    showReadyLook();
    clearResults();
    readBackDone_ = true; // Search Devices is usable while the address is read
    update();
}

void CDeviceConnectDlg::addressArrived() {
    steps().sequenceMode = kModeNone;
    if (isSlave(wanted())) {
        dialogs::postMessage(msg::kCurrentIsSlave, this);
    }
}

void CDeviceConnectDlg::cancelSearch() {
    link_.start(walks::kCancelSearch);
    resultsReady_ = true;
}

// Search ---------------------------------------------------------------------------------------

void CDeviceConnectDlg::searchDevices() {
    showSearchingLook();
    clearResults();
    wanted().atO = byteOf(AutoConnect::Off);
    wanted().atR = byteOf(Role::Master);
    link_.start(walks::kSearch);
    resultsReady_ = false;
    update();
}

void CDeviceConnectDlg::entryAnnounced(const char* row) {
    addResultRow(row, 0);
}

void CDeviceConnectDlg::inquiryLineArrived(InquiryLine kind, std::string_view line) {
    switch (kind) {
    case InquiryLine::Header: addResultRow(line, 0); break;
    case InquiryLine::End:
        addResultRow(line, 0);
        resultsReady_ = true;
        showReadyLook();
        update();
        break;
    case InquiryLine::Device:
        addResultRow(line, resultCount_ + 1);
        ++resultCount_;
        break;
    }
}

// Rows at 0 are messages and the inquiry's header and end lines; result n goes to row n. A
// result's address is kept under the number its row shows, which is what a click on the row
// reads: a line lost or out of order must not give a row another row's address.
void CDeviceConnectDlg::addResultRow(std::string_view line, int n) {
    const QString text = rowText(line);
    if (n >= 1) {
        const int number = inquiry::deviceNumberOfRow(text.toStdWString());
        if (number >= 1) {
            deviceAddresses_[static_cast<size_t>(number - 1)] = inquiry::addressOfLine(line);
        }
    }
    list_->insertItem(std::min(n, list_->count()), text);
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
    wanted().bondAddressPlain = deviceAddress(deviceNumber_);
    link_.start(walks::kConnect);
    setBusy(true);
}

void CDeviceConnectDlg::endConnectWalk() {
    setBusy(false);
    resultsReady_ = false;
    dialogs::postMessage(msg::kConnectModem, this);
    showIdleLook();
    update();
}
