/*
 * Runs the page that edits one modem's settings, with the session's answers arriving through the
 * overridden callbacks. Choices gather in wanted(): radio buttons write there at once, while the
 * text fields are read only when saving. A save or factory reset greys the controls and starts a
 * walk on the session; settingsRead() later shows the values and enables the controls again. The
 * terminal sends raw commands on the same session, but only once readBackDone_ is set by a
 * read-back, and closeAndReset() clears that flag.
 */
#include "pages/settings/device_set_dlg.h"

#include "engine/codes.h"
#include "engine/factory_settings.h"
#include "engine/settings_schema.h"
#include "pages/common/log_lines.h"
#include "pages/common/port_settings_group.h"
#include "pages/settings/advanced_dlg.h"
#include "pages/settings/settings_file.h"
#include "platform/profile.h"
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
#include "ui/edit_text.h"
#include "ui/message_dlg.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>

namespace {

enum Id {
    kAddress = 1008,
    kName = 1009,
    kPin = 1010,
    kBond = 1011,
    kNonDiscoverable = 1012,
    kDiscoverable = 1013,
    kMaster = 1014,
    kSlave = 1015,
    kLogFrame = 1016,
    kAdvanced = 1041,
    kFactoryReset = 1043,
    kSave = 1044,
    kCommand = 1045,
    kTransmit = 1046,
    kLog = 1047,
};

// Room for an address with its dashes: 0000-00-000000 is 4 + 1 + 2 + 1 + 6 = 14 characters.
constexpr int kAddressLimit = 14;
constexpr int kNameLimit = static_cast<int>(kMaxName);
constexpr int kPinLimit = static_cast<int>(kMaxPin);
constexpr int kBondLimit = 14;
// Counted in bytes after conversion to UTF-8, not in characters: 31 bytes pass, 32 are refused,
// and an accented letter such as É takes two of them.
constexpr uint32_t kTerminalCommandBytes = 31;
constexpr size_t kLogLineChars = 255;

// Button looks: available, unavailable.
constexpr int kSaveLooks[] = {154, 155};
constexpr int kResetLooks[] = {156, 157};
constexpr int kAdvancedLooks[] = {158, 159};
constexpr int kTransmitLooks[] = {160, 161};

constexpr ControlTable kTable = res::kSettingsControls;

QRadioButton* radio(QWidget* page, int id, const QString& name) {
    return nameControl(new QRadioButton(page), kTable, id, name);
}

// A value other than 0 or 1 matches neither button, and the pair then keeps whatever it showed
// before.
void showPair(QRadioButton* zero, QRadioButton* one, uint8_t value) {
    if (value == 0) {
        zero->setChecked(true);
    } else if (value == 1) {
        one->setChecked(true);
    }
}

// Any reason other than stop bits or parity gets the baud rate text, so a new Reopen value needs
// its own case here.
const char* reopenText(Reopen reason) {
    switch (reason) {
    case Reopen::StopBits: return msg::kStopBitChanged;
    case Reopen::Parity: return msg::kParityChanged;
    default: return msg::kBaudChanged;
    }
}

} // namespace

// The controls must exist before connectHandlers() runs, since it connects their signals. The
// wanted settings start with a placeholder address and the factory values.
CDeviceSetDlg::CDeviceSetDlg(QWidget* parent, std::unique_ptr<ModemPort> port,
                             std::unique_ptr<ModemProbe> probe)
    : OnePortPage(parent, tmpl::kSettingsPage, std::move(port), std::move(probe),
                  LinkConfig{.addressMode = modes::kAddressRead}) {
    createControls();
    connectHandlers();
    swallowEnterAndEscape(this);

    notice_ = new CMessageDlg(this);
    notice_->hide();

    wanted().address = L"0000-00-000000";
    applyFactorySettings(wanted());
}

void CDeviceSetDlg::createControls() {
    createPortGroup(kTable, kSettingsPageGroup);
    group_->rememberAs = QStringLiteral("LocalDeviceSettings");
    addressEdit_ = nameControl(new QLineEdit(this), kTable, kAddress, tr("Device Address"));
    addressEdit_->setReadOnly(true);
    nameEdit_ = nameControl(new QLineEdit(this), kTable, kName, tr("Device Name"));
    pinEdit_ = nameControl(new QLineEdit(this), kTable, kPin, tr("Pin Code"));
    bondEdit_ = nameControl(new QLineEdit(this), kTable, kBond, tr("Bonded Address"));
    forceUpperCase(addressEdit_);
    forceUpperCase(bondEdit_);
    addressEdit_->setMaxLength(kAddressLimit);
    nameEdit_->setMaxLength(kNameLimit);
    pinEdit_->setMaxLength(kPinLimit);
    bondEdit_->setMaxLength(kBondLimit);

    nonDiscoverable_ = radio(this, kNonDiscoverable, tr("Non Discoverable"));
    discoverable_ = radio(this, kDiscoverable, tr("Discoverable"));
    master_ = radio(this, kMaster, tr("Master"));
    slave_ = radio(this, kSlave, tr("Slave"));
    // Radio buttons with the same parent exclude one another by default. Without a group for each
    // pair, choosing Master would clear Discoverable.
    for (auto [first, second] : {std::pair{nonDiscoverable_, discoverable_}, {master_, slave_}}) {
        auto* pair = new QButtonGroup(this);
        pair->addButton(first);
        pair->addButton(second);
    }

    commandEdit_ = nameControl(new QLineEdit(this), kTable, kCommand, tr("AT Command"));
    forceUpperCase(commandEdit_);
    logFrame_ = nameControl(new res::PictureControl(res::kLogFrame, this), kTable, kLogFrame,
                            tr("Command Log Frame"));
    log_ = nameControl(new QPlainTextEdit(this), kTable, kLog, tr("Command Log"));
    log_->setReadOnly(true);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setCenterOnScroll(false);
    // A modem that never stops talking (or a line of noise) must not fill the memory: the
    // oldest lines go first.
    log_->setMaximumBlockCount(kLogLines);

    transmitButton_ =
        nameControl(new BitmapButton(tr("Transmit"), this), kTable, kTransmit, tr("Transmit"));
    saveButton_ = nameControl(new BitmapButton(tr("Save Settings"), this), kTable, kSave,
                              tr("Save Settings"));
    resetButton_ = nameControl(new BitmapButton(tr("Factory Reset"), this), kTable, kFactoryReset,
                               tr("Factory Reset"));
    advancedButton_ = nameControl(new BitmapButton(tr("Advanced Settings"), this), kTable,
                                  kAdvanced, tr("Advanced Settings"));

    ::placeControls(this, kTable);
    logFrame_->resize(res::pictureSize(res::kLogFrame));
    log_->setFrameShape(QFrame::NoFrame);
    // The frame goes to the bottom of the stack so that it cannot cover the log it surrounds.
    logFrame_->lower();
    res::addBackground(this, res::kSettingsBackground);
    res::setPanelColour(this, kTable, res::kPanelGrey);
}

// A radio click changes the wanted settings at once, so the choice stays even when the next save
// is refused for a bad text, and it is included when the settings file is written. Because clicked
// is not emitted by setChecked(), updateControls() can show values without triggering these
// handlers.
void CDeviceSetDlg::connectHandlers() {
    connect(nonDiscoverable_, &QRadioButton::clicked, this,
            [this] { wanted().atH = byteOf(Discoverable::No); });
    connect(discoverable_, &QRadioButton::clicked, this,
            [this] { wanted().atH = byteOf(Discoverable::Yes); });
    connect(master_, &QRadioButton::clicked, this, [this] { wanted().atR = byteOf(Role::Master); });
    connect(slave_, &QRadioButton::clicked, this, [this] { wanted().atR = byteOf(Role::Slave); });
    connect(saveButton_, &QPushButton::clicked, this, &CDeviceSetDlg::saveSetting);
    connect(resetButton_, &QPushButton::clicked, this, &CDeviceSetDlg::factoryReset);
    connect(transmitButton_, &QPushButton::clicked, this, &CDeviceSetDlg::transmit);
    connect(advancedButton_, &QPushButton::clicked, this, &CDeviceSetDlg::openAdvancedSettings);
}

// Replaces whatever is in the text fields with the wanted settings, so texts typed but not saved
// are lost. The device address is not among them: it is read from the modem and set by
// addressRead().
void CDeviceSetDlg::updateControls() {
    group_->showSettings(1);
    const ModemSettings& w = wanted();
    showPair(nonDiscoverable_, discoverable_, w.atH);
    showPair(master_, slave_, w.atR);
    pushText(nameEdit_, QString::fromStdWString(w.name), kNameLimit);
    pushText(pinEdit_, QString::fromStdWString(w.pinCode), kPinLimit);
    pushText(bondEdit_, QString::fromStdWString(w.bondAddress), kBondLimit);
}

// Ready: a modem has been read and can be written to; idle: nothing to write to.
void CDeviceSetDlg::showLook(bool ready) {
    // Index into the look pairs above: 0 is available, 1 is unavailable.
    const size_t look = ready ? 0 : 1;
    group_->openButton()->setLook(ready ? kPortOpenActive : kPortOpenAvailable);
    saveButton_->setLook(kSaveLooks[look]);
    resetButton_->setLook(kResetLooks[look]);
    advancedButton_->setLook(kAdvancedLooks[look]);
    transmitButton_->setLook(kTransmitLooks[look]);
    // The command field and the log are not in this list, so a command can be typed before a modem
    // has been read; transmit() checks for itself whether it may be sent.
    for (QWidget* control : std::initializer_list<QWidget*>{
             transmitButton_, addressEdit_, nameEdit_, pinEdit_, bondEdit_, nonDiscoverable_,
             discoverable_, master_, slave_, saveButton_, resetButton_, advancedButton_}) {
        control->setEnabled(ready);
    }
    // Only the ready look touches the port group's settings. The idle look, also used while a save
    // runs, leaves them as they are, and closeAndReset() and presentIdleState() enable the group
    // themselves.
    if (ready) {
        group_->setSettingsEnabled(true);
    }
}

void CDeviceSetDlg::presentIdleState() {
    showLook(false);
    for (BitmapButton* button :
         {group_->openButton(), saveButton_, resetButton_, advancedButton_, transmitButton_}) {
        button->sizeToFace();
    }
    group_->showValues(1);
    group_->setControlsEnabled(true);
    update();
}

void CDeviceSetDlg::closeAndReset() {
    group_->setControlsEnabled(true);
    host_->close();
    // From here transmit() refuses commands until another read-back has finished.
    readBackDone_ = false;
    group_->portOpened = false;
    // A save cut short by closing must not leave the wait cursor or the notice behind.
    setBusy(false);
    hideNotice();
    showLook(false);
    group_->portCombo()->setEnabled(true);
    update();
}

void CDeviceSetDlg::showNotice() {
    notice_->showOver(this);
    noticeShown_ = true;
}

// The flag lets callers such as settingsRead() and closeAndReset() call this whether or not a save
// has put the notice up.
void CDeviceSetDlg::hideNotice() {
    if (noticeShown_) {
        notice_->hide();
        noticeShown_ = false;
    }
}

// What the session says -------------------------------------------------------------------

void CDeviceSetDlg::settingsRead(WalkId walk) {
    hideNotice();
    updateControls();
    showLook(true);
    // Walks other than the read-back refresh the page too, but leave the flag as it was.
    if (walk == WalkId::ReadBack) {
        readBackDone_ = true;
    }
    update();
}

void CDeviceSetDlg::addressRead() {
    addressEdit_->setText(QString::fromStdWString(read().address));
}

// After a save whose settings could not be read again, the page keeps the greyed look that
// saveSetting() gave it. Other failures go to the base page.
void CDeviceSetDlg::failed(const SessionFailure& failure) {
    if (failure.kind == FailureKind::NoReread) {
        hideNotice(); // the controls stay as the save left them
    } else {
        OnePortPage::failed(failure);
    }
}

// The wait cursor and the notice go before the message is posted. The look is not changed, so the
// save controls stay grey.
void CDeviceSetDlg::reopenNeeded(Reopen why) {
    setBusy(false);
    hideNotice();
    dialogs::postMessage(reopenText(why), this);
}

// Save ---------------------------------------------------------------------------------------

std::vector<TextField> CDeviceSetDlg::textFields(const ModemSettings& settings) {
    // Each entry holds the address of a text inside `settings`, not a copy, so that object must
    // outlive the list. Both callers pass a local that lives until the check is done.
    return {{tr("Device Name"), &settings.name, rowOf(Key::Name).commaRefused},
            {tr("Pin Code"), &settings.pinCode, rowOf(Key::Pin).commaRefused},
            {tr("Bonded Address"), &settings.bondAddress, rowOf(Key::Bond).commaRefused}};
}

// What is typed is refused before it reaches the wanted settings: nothing is sent.
void CDeviceSetDlg::saveSetting() {
    // The texts go into a copy first, because refusedField() checks a whole settings object and
    // wanted() must stay untouched if one of them is refused.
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
    // The form without dashes is derived from the bonded address and has to be renewed whenever
    // that changes, or the two would name different modems.
    wanted().bondAddressPlain = withoutDashes(wanted().bondAddress);
    // Greyed before the walk starts, so that a second save or a reset cannot be clicked while this
    // one runs. settingsRead() enables the controls again.
    showLook(false);
    update();
    host_->session().save(wanted(), walks::kSave);
    showNotice();
}

// Texts typed on the page are neither read nor checked here: the factory values go straight into
// wanted(). The fields show them only when settingsRead() calls updateControls(), and no notice is
// put up meanwhile.
void CDeviceSetDlg::factoryReset() {
    showLook(false);
    update();
    applyFactorySettings(wanted());
    host_->session().save(wanted(), walks::kFactoryReset);
}

// Terminal ------------------------------------------------------------------------------------

void CDeviceSetDlg::transmit() {
    if (!readBackDone_) {
        dialogs::showMessage(msg::kPleasePortOpen, this);
        return;
    }
    // Cleared before the command is looked at, so transmitting an empty field simply empties the
    // log.
    log_->clear();
    const std::string command = toUtf8(commandEdit_->text().toStdWString());
    if (command.empty()) {
        return;
    }
    if (command.size() > kTerminalCommandBytes) {
        dialogs::showMessage(msg::kCommandTooLong, this);
        return;
    }
    host_->session().sendRaw(command);
}

// Adds one piece of modem output at the end of the log. The cut comes first and counts the line as
// received: of 300 characters, the first 255 are shown.
void CDeviceSetDlg::terminalLine(std::string_view bytes) {
    std::wstring line = fromBytes(bytes);
    if (line.size() > kLogLineChars) {
        line.resize(kLogLineChars);
    }
    // Shown as plain text: whatever the modem sends is never taken as markup.
    QString text = QString::fromStdWString(line);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Works on a copy of the cursor moved to the end, so output is appended there even if the user
    // has clicked elsewhere in the log. Read-only mode bars the user's typing, not insertion
    // through a cursor.
    QTextCursor cursor = log_->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    // Giving the moved cursor back drops any selection the user had made in the log.
    log_->setTextCursor(cursor);
    log_->verticalScrollBar()->setValue(log_->verticalScrollBar()->maximum());
}

// Settings file and Advanced Settings: neither talks to the modem; they change the wanted
// settings, which the next Save Setting writes.

// Only the wanted settings are written: names typed but not yet saved to the modem stay out of
// the file.
void CDeviceSetDlg::writeSettingsFile(const std::wstring& path) {
    if (!::writeSettingsFile(path, wanted())) {
        dialogs::showMessage(msg::kSettingsFileNotWritten, this);
    }
}

// A file that is not there loads as the keys' defaults; one that is there but cannot be read,
// or holds a text the modem must not be sent, changes nothing, so the values on the page are
// not lost.
void CDeviceSetDlg::readSettingsFile(const std::wstring& path) {
    // This load only tests whether the file can be read; the values are taken by the second read
    // below, into a copy.
    if (!profile::Document::load(path).ok()) {
        dialogs::showMessage(msg::kSettingsFileNotRead, this);
        return;
    }
    ModemSettings loaded = wanted();
    ::readSettingsFile(path, loaded);
    // The same check as in saveSetting(), so a file cannot bring in a text that the page would
    // refuse when typed.
    if (const QString refused = refusedField(textFields(loaded)); !refused.isEmpty()) {
        dialogs::showMessage(
            QString::fromLatin1(msg::kSettingsFileRefused) + QLatin1Char('\n') + refused, this);
        return;
    }
    // The whole object is replaced in one step, after the last check that can return early.
    // updateControls() then overwrites the text fields, including anything typed but not saved.
    wanted() = loaded;
    updateControls();
}

// The dialog holds a reference to wanted() and accept() has already stored the switches when
// exec() returns, so its result is not needed. Nothing on the page is refreshed, since these
// switches are not shown there.
void CDeviceSetDlg::openAdvancedSettings() {
    CAdvancedDlg dialog(this, wanted());
    dialog.exec();
}
