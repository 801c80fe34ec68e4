#include "pages/connection/device_connect_dlg.h"

#include "engine/codes.h"
#include "pages/common/at_trace.h"
#include "pages/common/port_list.h"
#include "pages/common/port_settings_group.h"
#include "protocol/baud.h"
#include "res/colours.h"
#include "res/control_look.h"
#include "res/control_tables.h"
#include "res/picture_control.h"
#include "res/pictures.h"
#include "ui/bitmap_button.h"
#include "ui/control_layout.h"
#include "ui/dialog_font.h"
#include "ui/dialog_keys.h"
#include "ui/dialog_templates.h"
#include "ui/wait_cursor.h"

#include <QComboBox>
#include <QListWidget>
#include <QShowEvent>
#include <QTimerEvent>

namespace {

constexpr int kTickMs = 10;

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

template <class T>
T* named(T* control, int id, const QString& accessibleName) {
    nameControl(control, kTable, id);
    control->setAccessibleName(accessibleName);
    return control;
}

} // namespace

CDeviceConnectDlg::CDeviceConnectDlg(QWidget* parent, std::unique_ptr<ModemPort> port,
                                     std::unique_ptr<ModemProbe> probe)
    : QWidget(parent), port_(std::move(port)), probe_(std::move(probe)),
      link_(*port_, LinkConfig{.addressMode = modes::kAddressRead}) {
    link_.setObserver(this);
    setObjectName(QString::number(tmpl::kConnectionPage));
    resize(tmpl::kPageSize);
    setFont(pageFont());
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

CDeviceConnectDlg::~CDeviceConnectDlg() {
    shutdownPage();
}

void CDeviceConnectDlg::createControls() {
    group_ = new PortSettingsGroup(
        this, kTable, kConnectionPageGroup, wanted(), read(), *port_, *probe_, *this,
        {[this] { return readBackDone_ || !link_.idle() || portOpened(); },
         [this] { closeAndReset(); },
         [this] {
             resultsReady_ = false;
             traceLink(link_, group_->portCombo()->currentText());
             link_.start(walks::kReadBack);
             startTicking();
         }});
    listFrame_ = named(new res::PictureControl(res::kListFrame, this), kListFrame,
                       tr("Search Results Frame"));
    list_ = named(new QListWidget(this), kResultList, tr("Modem Number"));
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    searchButton_ =
        named(new BitmapButton(tr("Search Devices"), this), kSearch, tr("Search Devices"));
    cancelButton_ =
        named(new BitmapButton(tr("Cancel Search"), this), kCancel, tr("Cancel Search"));
    connectButton_ = named(new BitmapButton(tr("Connect"), this), kConnect, tr("Connect"));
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

void CDeviceConnectDlg::refreshPortList() {
    ::refreshPortList(group_->portCombo());
    group_->portsRefilled();
    if (portOpened() && !group_->openedPortListed()) {
        endLostLine();
    }
}

bool CDeviceConnectDlg::portOpened() const {
    return group_->portOpened;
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

void CDeviceConnectDlg::enablePortGroup(bool on) {
    group_->setControlsEnabled(on);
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

void CDeviceConnectDlg::showSearchingLook() {
    setLooks(kSearchLooks.highlighted, kCancelLooks.highlighted, kConnectLooks.grey);
    setButtonsEnabled(false, true, false);
}

void CDeviceConnectDlg::showConnectingLook() {
    setLooks(kSearchLooks.grey, kCancelLooks.grey, kConnectLooks.highlighted);
    setButtonsEnabled(false, false, false);
    update();
}

void CDeviceConnectDlg::showDeviceChosenLook() {
    connectButton_->setLook(kConnectLooks.normal);
    connectButton_->setEnabled(true);
    update();
}

void CDeviceConnectDlg::showNoDeviceLook() {
    setLooks(kSearchLooks.highlighted, kCancelLooks.grey, kConnectLooks.grey);
    setButtonsEnabled(true, false, false);
    update();
}

void CDeviceConnectDlg::clearResults() {
    list_->clear();
    resultCount_ = 0;
    // The addresses go with their rows, so a new list never offers an old search's address.
    deviceAddresses_.fill({});
}

void CDeviceConnectDlg::updateControls() {
    group_->showSettings(1);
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
    enablePortGroup(true);
    update();
}

void CDeviceConnectDlg::closeAndReset() {
    if (port_->isOpen()) {
        port_->close();
    }
    readBackDone_ = false;
    group_->portOpened = false;
    link_.stop();
    sequenceTimer_.stop();
    // A closed port offers nothing to choose, and a connect cut short keeps no wait cursor.
    resultsReady_ = false;
    setBusy(false);
    enablePortGroup(true);
    showIdleLook();
    group_->openButton()->setLook(kPortOpenAvailable);
    list_->setEnabled(true);
    update();
}

void CDeviceConnectDlg::shutdownPage() {
    if (port_->isOpen()) {
        port_->close();
        group_->portOpened = false;
    }
    stopSequenceTimer();
}

void CDeviceConnectDlg::stopSequenceTimer() {
    manualTicks_ = true;
    sequenceTimer_.stop();
}

// The timer runs only while the port is open: an idle page wakes nobody up.
void CDeviceConnectDlg::startTicking() {
    if (!manualTicks_ && !sequenceTimer_.isActive()) {
        sequenceTimer_.start(kTickMs, this);
    }
}

void CDeviceConnectDlg::setBusy(bool busy) {
    busy_ = busy;
    showWaitCursor(this, busy);
}

// The main window shows and hides the page on tab changes; the window system's own mapping
// changes (minimising) are not tab changes and must not reset a running sequence's looks.
void CDeviceConnectDlg::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) {
        presentIdleState();
    }
}

void CDeviceConnectDlg::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        presentIdleState();
    }
}

void CDeviceConnectDlg::timerEvent(QTimerEvent* event) {
    if (event->timerId() == sequenceTimer_.timerId()) {
        tick();
    } else {
        QWidget::timerEvent(event);
    }
}
