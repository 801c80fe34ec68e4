#include "app/vantorell_dlg.h"

#include "app/about_dlg.h"
#include "app/app_icon.h"
#include "app/manuals.h"
#include "app/system_menu.h"
#ifdef VANTORELL_PRODUCTION_VIEW
#include "app/production_window.h"
#endif
#include "app/tab_control.h"
#include "app/transcript_window.h"
#include "pages/common/port_list.h"
#include "pages/connection/device_connect_dlg.h"
#include "pages/pairing/device_paring_dlg.h"
#include "pages/settings/device_set_dlg.h"
#include "pages/settings/settings_file.h"
#include "platform/device_watch.h"
#include "platform/shell.h"
#include "protocol/messages.h"
#include "ui/dialog_font.h"
#include "ui/dialog_keys.h"
#include "ui/dialog_templates.h"
#include "ui/dialogs.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <utility>

namespace {

constexpr QRect kTabControlPlace{5, 1, 924, 648};

// "*" and not "*.*": names without a dot are files too.
const QString kSettingsFileFilter =
    QStringLiteral("Vantorell Configuration (*.vtl);;All Files (*)");
const QString kSettingsFileSuffix = QStringLiteral("vtl");
const QString kLoadInitialName = QStringLiteral(".vtl");

template <class Page>
std::unique_ptr<Page> makePage(const std::function<std::unique_ptr<Page>(QWidget*)>& maker,
                               QWidget* tabControl) {
    return maker ? maker(tabControl) : std::make_unique<Page>(tabControl);
}

} // namespace

CVantorellDlg::CVantorellDlg(PageMakers makers, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      icon_(appIcon(IconSizes::Small)), makers_(std::move(makers)) {
    setObjectName(QString::number(tmpl::kMainWindow));
    setWindowTitle(QStringLiteral("Vantorell Configuration Tool"));
    swallowEnterAndEscape(this);
    createMenu();
    system_menu::addAbout(this, [this] { onAbout(); });
    createClientArea();

    tabFont_ = pageFont();
    tabControl_->tabBar()->setFont(tabFont_);
    placeWindow();
    setWindowIcon(icon_);

    // Watching starts before the lists are filled, so no device slips in between.
    deviceWatch_ = new DeviceWatch(this);
    connect(deviceWatch_, &DeviceWatch::deviceChange, this, &CVantorellDlg::onDeviceChange);
    setUpTabs();
}

CVantorellDlg::~CVantorellDlg() {
    tearDown();
}

QAction* CVantorellDlg::menuCommand(int id) const {
    return menuBar_->findChild<QAction*>(QString::number(id));
}

void CVantorellDlg::createMenu() {
    menuBar_ = new QMenuBar(this);
    auto add = [this](QMenu* menu, int id, const QString& text, void (CVantorellDlg::*slot)()) {
        QAction* action = menu->addAction(text);
        action->setObjectName(QString::number(id));
        connect(action, &QAction::triggered, this, slot);
    };
    QMenu* file = menuBar_->addMenu(QStringLiteral("&File"));
    add(file, kSaveSettingsFile, QStringLiteral("Save Settings File"),
        &CVantorellDlg::onSaveSettingsFile);
    add(file, kLoadSettingsFile, QStringLiteral("Load Settings File"),
        &CVantorellDlg::onLoadSettingsFile);
#ifdef VANTORELL_PRODUCTION_VIEW
    add(file, kProduction, QStringLiteral("&Production..."), &CVantorellDlg::onProduction);
#endif
    add(file, kExit, QStringLiteral("Exit"), &CVantorellDlg::onExit);
    QMenu* view = menuBar_->addMenu(QStringLiteral("&View"));
    add(view, kAtTranscript, QStringLiteral("AT &Transcript"), &CVantorellDlg::onAtTranscript);
    QMenu* help = menuBar_->addMenu(QStringLiteral("&Help"));
    add(help, kUserManual, QStringLiteral("User Manual"), &CVantorellDlg::onUserManual);
    add(help, kConfigurationGuide, QStringLiteral("Configuration Guide"),
        &CVantorellDlg::onConfigurationGuide);
    add(help, kAbout, QStringLiteral("About"), &CVantorellDlg::onAbout);
}

// The client area lies below the menu bar, as the window's coordinates count from there.
void CVantorellDlg::createClientArea() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar_);
    clientArea_ = new QWidget(this);
    layout->addWidget(clientArea_);
    // Larger than the client area on purpose; what lies beyond it is clipped.
    tabControl_ = new CTabControl(clientArea_);
    tabControl_->setGeometry(kTabControlPlace);
}

void CVantorellDlg::placeWindow() {
    // Top-left of the screen, but not under a panel that sits there.
    if (const QScreen* where = screen()) {
        move(where->availableGeometry().topLeft());
    }
    fitOuterSize();
}

// The frame is the window manager's: its size is known only once the window is on screen,
// and may change when it is (re)decorated. The outer size stays the same.
void CVantorellDlg::fitOuterSize() {
    const QRect outer = frameGeometry();
    const QRect inner = geometry();
    const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    if (frame == frameMargins_ && size() == tmpl::kMainWindowOuter.shrunkBy(frame)) {
        return;
    }
    frameMargins_ = frame;
    setFixedSize(tmpl::kMainWindowOuter.shrunkBy(frame));
}

bool CVantorellDlg::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::Paint && !largeIconSizesOffered_) {
        largeIconSizesOffered_ = true;
        // The large icon sizes wait until the first frame is out; then the window manager takes
        // the icon anew, and windows opened later have them from the start.
        QTimer::singleShot(0, this, [this] {
            icon_ = appIcon();
            QApplication::setWindowIcon(icon_);
            setWindowIcon(icon_);
            // Drawn this late, the icon leaves its freed pages in the middle of a heap that
            // start-up has filled; they go back to the system once its pixmaps are dropped.
#ifdef __GLIBC__
            QTimer::singleShot(0, [] { malloc_trim(0); });
#endif
        });
    }
    return handled;
}

void CVantorellDlg::moveEvent(QMoveEvent* event) {
    QDialog::moveEvent(event);
    fitOuterSize();
}

void CVantorellDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    QTimer::singleShot(0, this, &CVantorellDlg::fitOuterSize);
}

// Only the first page is made with the window: the start-up pays for what it shows.
void CVantorellDlg::setUpTabs() {
    tabControl_->deleteAllItems();
    tabControl_->insertItem(kSettingsTab, QStringLiteral("Local Device Settings"));
    tabControl_->insertItem(kPairingTab, QStringLiteral("Device Pairing"));
    tabControl_->insertItem(kConnectionTab, QStringLiteral("Device Connection"));

    settingsPage_ = makePage(makers_.settings, tabControl_);
    settingsPage_->move(0, CTabControl::kButtonRowHeight);
    settingsPage_->refreshPortList();
    settingsPage_->show();

    connect(tabControl_, &CTabControl::selectionChanged, this, &CVantorellDlg::onTabChanged);
}

CDeviceParingDlg* CVantorellDlg::pairingPage() {
    if (!pairingPage_ && !tornDown_) {
        pairingPage_ = makePage(makers_.pairing, tabControl_);
        pairingPage_->move(0, CTabControl::kButtonRowHeight);
        pairingPage_->refreshPortLists();
        pairingPage_->hide();
    }
    return pairingPage_.get();
}

CDeviceConnectDlg* CVantorellDlg::connectionPage() {
    if (!connectionPage_ && !tornDown_) {
        connectionPage_ = makePage(makers_.connection, tabControl_);
        connectionPage_->move(0, CTabControl::kButtonRowHeight);
        connectionPage_->refreshPortList();
        connectionPage_->hide();
    }
    return connectionPage_.get();
}

QWidget* CVantorellDlg::page(int tab) const {
    switch (tab) {
    case kSettingsTab: return settingsPage_.get();
    case kPairingTab: return pairingPage_.get();
    case kConnectionTab: return connectionPage_.get();
    default: return nullptr;
    }
}

// The page's ports are closed before it disappears, so a hidden page is always idle.
void CVantorellDlg::leavePage(int tab) {
    QWidget* leaving = page(tab);
    if (leaving == nullptr) {
        return;
    }
    if (tab == kSettingsTab) {
        settingsPage_->closeAndReset();
    } else if (tab == kPairingTab) {
        pairingPage_->closePorts();
    } else {
        connectionPage_->closeAndReset();
    }
    leaving->hide();
}

void CVantorellDlg::onTabChanged(int left, int selected) {
    leavePage(left);
    if (selected == kPairingTab) {
        pairingPage();
    } else if (selected == kConnectionTab) {
        connectionPage();
    }
    if (QWidget* shown = page(selected)) {
        shown->show();
    }
}

void CVantorellDlg::onDeviceChange(unsigned event) {
    if (event == DeviceWatch::kDeviceArrival || event == DeviceWatch::kDeviceRemoveComplete) {
        refreshPortLists();
    }
}

void CVantorellDlg::refreshPortLists() {
    const OnePortListing listing;
    if (settingsPage_) {
        settingsPage_->refreshPortList();
    }
    if (pairingPage_) {
        pairingPage_->refreshPortLists();
    }
    if (connectionPage_) {
        connectionPage_->refreshPortList();
    }
#ifdef VANTORELL_PRODUCTION_VIEW
    if (production_ != nullptr) {
        production_->refreshPorts();
    }
#endif
}

void CVantorellDlg::tearDown() {
    tornDown_ = true;
    // A station still running stops first: what it claimed and did not write goes back.
#ifdef VANTORELL_PRODUCTION_VIEW
    delete std::exchange(production_, nullptr);
#endif
    delete std::exchange(transcript_, nullptr);
    if (settingsPage_) {
        settingsPage_->shutdownPage();
        settingsPage_.reset();
    }
    if (pairingPage_) {
        pairingPage_->closePorts();
        pairingPage_.reset();
    }
    if (connectionPage_) {
        connectionPage_->shutdownPage();
        connectionPage_.reset();
    }
}

void CVantorellDlg::onExit() {
    accept();
}

void CVantorellDlg::onAbout() {
    CAboutDlg about(this);
    about.exec();
}

// A child of the main window, which runs modally: a window of its own would take no input.
void CVantorellDlg::onAtTranscript() {
    if (transcript_ == nullptr) {
        transcript_ = new TranscriptWindow(this);
        placeBeside(transcript_);
    }
    transcript_->show();
    transcript_->raise();
    transcript_->activateWindow();
}

void CVantorellDlg::onProduction() {
#ifdef VANTORELL_PRODUCTION_VIEW
    if (production_ == nullptr) {
        production_ = new ProductionWindow(this);
        placeBeside(production_);
    }
    production_->show();
    production_->raise();
    production_->activateWindow();
#endif
}

// To the right of the main window where the screen has room, else as far right as it goes.
void CVantorellDlg::placeBeside(QWidget* window) const {
    const QRect main = frameGeometry();
    QPoint at(main.right() + 1, main.top());
    if (const QScreen* where = screen()) {
        const QRect room = where->availableGeometry();
        at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - window->width())));
        at.setY(std::max(room.top(), std::min(at.y(), room.bottom() + 1 - window->height())));
    }
    window->move(at);
}

// The chosen path is kept even when the wrong tab refuses it, as a later command may use it.
void CVantorellDlg::onSaveSettingsFile() {
    const QString path = dialogs::getSaveFileName(this, QStringLiteral("Save Settings File"),
                                                  kSettingsFileFilter, kSettingsFileSuffix);
    if (path.isEmpty()) {
        return;
    }
    settingsFilePath_ = path.toStdWString();
    if (tabControl_->currentSelection() == kSettingsTab) {
        settingsPage_->writeSettingsFile(settingsFilePath_);
    } else {
        dialogs::showMessage(msg::kUseSettingsPage, this);
    }
}

void CVantorellDlg::onLoadSettingsFile() {
    const QString path = dialogs::getOpenFileName(this, QStringLiteral("Load Settings File"),
                                                  kSettingsFileFilter, kLoadInitialName);
    if (path.isEmpty()) {
        return;
    }
    settingsFilePath_ = path.toStdWString();
    if (tabControl_->currentSelection() == kSettingsTab) {
        settingsPage_->readSettingsFile(settingsFilePath_);
    } else {
        dialogs::showMessage(msg::kUseSettingsPage, this);
    }
}

void CVantorellDlg::onUserManual() {
    shell::openDocument(manuals::locate(manuals::kUserManual));
}

void CVantorellDlg::onConfigurationGuide() {
    shell::openDocument(manuals::locate(manuals::kConfigurationGuide));
}
