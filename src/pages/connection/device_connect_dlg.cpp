#include "pages/connection/device_connect_dlg.h"

#include "engine/codes.h"
#include "pages/common/port_settings_group.h"
#include "protocol/baud.h"
#include "protocol/messages.h"
#include "protocol/text.h"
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

#include <QComboBox>
#include <QListWidget>

namespace {

enum Id {
    kBackground = 1019,
    kListFrame = 1017,
    kResultList = 1001,
    kSearch = 1030,
    kCancel = 1031,
    kConnect = 1032,
};

// Button looks: normal, grey (disabled), highlighted.
struct Looks {
    int normal, grey, highlighted;
};
constexpr Looks kSearchLooks{187, 189, 208};
constexpr Looks kCancelLooks{223, 191, 190};
constexpr Looks kConnectLooks{210, 193, 192};

constexpr ControlTable kTable = res::kConnectionControls;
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

CDeviceConnectDlg::CDeviceConnectDlg(QWidget* parent, std::unique_ptr<ModemPort> port,
                                     std::unique_ptr<ModemProbe> probe)
    : OnePortPage(parent, tmpl::kConnectionPage, std::move(port), std::move(probe),
                  LinkConfig{.addressMode = modes::kAddressRead, .modeAfterAddress = kModeNone}) {
    createControls();
    placeControls();
    connectHandlers();
    swallowEnterAndEscape(this);

    clearResults();
    ModemSettings& w = wanted();
    w.atM = byteOf(Parity::None);
    w.atK = byteOf(StopBits::One);
    w.atC = 6; // shown as Enabled; flow control is never sent from this page
    w.baudIndex = kDefaultBaudIndex;
}

void CDeviceConnectDlg::createControls() {
    createPortGroup(kTable, kConnectionPageGroup, [this] { resultsReady_ = false; });
    group_->rememberAs = QStringLiteral("DeviceConnection");
    listFrame_ = nameControl(new res::PictureControl(res::kListFrame, this), kTable, kListFrame,
                             tr("Search Results Frame"));
    list_ = nameControl(new QListWidget(this), kTable, kResultList, tr("Modem Number"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    searchButton_ = nameControl(new BitmapButton(tr("Search Devices"), this), kTable, kSearch,
                                tr("Search Devices"));
    cancelButton_ = nameControl(new BitmapButton(tr("Cancel Search"), this), kTable, kCancel,
                                tr("Cancel Search"));
    connectButton_ =
        nameControl(new BitmapButton(tr("Connect"), this), kTable, kConnect, tr("Connect"));
}

void CDeviceConnectDlg::placeControls() {
    ::placeControls(this, kTable);
    listFrame_->resize(res::pictureSize(res::kListFrame));
    list_->setFrameShape(QFrame::NoFrame);
    listFrame_->lower();
    res::addBackground(this, res::kConnectionBackground, controlName(kTable, kBackground));
    res::setPanelColour(this, kTable, res::kPanelGrey);
    group_->openButton()->sizeToFace();
}

void CDeviceConnectDlg::connectHandlers() {
    connect(searchButton_, &QPushButton::clicked, this, &CDeviceConnectDlg::searchDevices);
    connect(cancelButton_, &QPushButton::clicked, this, &CDeviceConnectDlg::cancelSearch);
    connect(connectButton_, &QPushButton::clicked, this, &CDeviceConnectDlg::connectToDevice);
    // A click on the empty part of the list names no row and does nothing.
    connect(list_, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { rowClicked(list_->row(item)); });
}

const std::wstring& CDeviceConnectDlg::deviceAddress(int number) const {
    static const std::wstring none;
    return number >= 1 && number <= inquiry::kMaxDevices
               ? deviceAddresses_[static_cast<size_t>(number - 1)]
               : none;
}

// Looks -----------------------------------------------------------------------------------

void CDeviceConnectDlg::setLooks(int search, int cancel, int connect) {
    searchButton_->setLook(search);
    cancelButton_->setLook(cancel);
    connectButton_->setLook(connect);
}

void CDeviceConnectDlg::setButtonsEnabled(bool search, bool cancel, bool connect) {
    searchButton_->setEnabled(search);
    cancelButton_->setEnabled(cancel);
    connectButton_->setEnabled(connect);
}

void CDeviceConnectDlg::showIdleLook() {
    setLooks(kSearchLooks.grey, kCancelLooks.grey, kConnectLooks.grey);
    setButtonsEnabled(false, false, false);
}

void CDeviceConnectDlg::showReadyLook() {
    group_->openButton()->setLook(kPortOpenActive);
    searchButton_->setLook(kSearchLooks.normal);
    cancelButton_->setLook(kCancelLooks.grey);
    cancelButton_->setEnabled(false);
    searchButton_->setEnabled(true);
}

void CDeviceConnectDlg::clearResults() {
    list_->clear();
    resultCount_ = 0;
    // The addresses go with their rows, so a new list never offers an old search's address.
    deviceAddresses_.fill({});
}

// Idle state -------------------------------------------------------------------------------

void CDeviceConnectDlg::presentIdleState() {
    list_->clear();
    group_->openButton()->setLook(kPortOpenAvailable);
    showIdleLook();
    for (BitmapButton* button :
         {group_->openButton(), searchButton_, cancelButton_, connectButton_}) {
        button->sizeToFace();
    }
    group_->showValues(6);
    group_->setControlsEnabled(true);
    update();
}

void CDeviceConnectDlg::closeAndReset() {
    host_->close();
    readBackDone_ = false;
    group_->portOpened = false;
    // A closed port offers nothing to choose, and a connect cut short keeps no wait cursor.
    resultsReady_ = false;
    setBusy(false);
    group_->setControlsEnabled(true);
    showIdleLook();
    group_->openButton()->setLook(kPortOpenAvailable);
    list_->setEnabled(true);
    update();
}

void CDeviceConnectDlg::settingsRead(WalkId /*walk*/) {
    group_->showSettings(1);
    showReadyLook();
    clearResults();
    readBackDone_ = true; // Search Devices is usable while the address is read
    update();
}

void CDeviceConnectDlg::addressRead() {
    if (isSlave(wanted())) {
        dialogs::postMessage(msg::kCurrentIsSlave, this);
    }
}

void CDeviceConnectDlg::cancelSearch() {
    host_->session().walk(walks::kCancelSearch);
    resultsReady_ = true;
}

// Search ---------------------------------------------------------------------------------------

void CDeviceConnectDlg::searchDevices() {
    setLooks(kSearchLooks.highlighted, kCancelLooks.highlighted, kConnectLooks.grey);
    setButtonsEnabled(false, true, false);
    clearResults();
    host_->session().search();
    resultsReady_ = false;
    update();
}

void CDeviceConnectDlg::searchRow(InquiryLine kind, std::string_view line) {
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
    if (!resultsReady_ || busy()) {
        return;
    }
    const QListWidgetItem* item = list_->item(row);
    const int number =
        item != nullptr ? inquiry::deviceNumberOfRow(item->text().toStdWString()) : 0;
    // A row without an address would connect the modem to whatever it was bonded to before.
    if (number > 0 && !deviceAddress(number).empty()) {
        connectButton_->setLook(kConnectLooks.normal);
        connectButton_->setEnabled(true);
        deviceNumber_ = number;
    } else {
        setLooks(kSearchLooks.highlighted, kCancelLooks.grey, kConnectLooks.grey);
        setButtonsEnabled(true, false, false);
        deviceNumber_ = 0;
    }
    update();
}

// Connect --------------------------------------------------------------------------------------

void CDeviceConnectDlg::connectToDevice() {
    if (deviceNumber_ < 1) {
        return;
    }
    setLooks(kSearchLooks.grey, kCancelLooks.grey, kConnectLooks.highlighted);
    setButtonsEnabled(false, false, false);
    update();
    host_->session().connect(deviceAddress(deviceNumber_));
    setBusy(true);
}

void CDeviceConnectDlg::connected() {
    setBusy(false);
    resultsReady_ = false;
    dialogs::postMessage(msg::kConnectModem, this);
    showIdleLook();
    update();
}
