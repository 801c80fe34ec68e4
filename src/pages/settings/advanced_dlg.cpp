/*
 * Shows five modem switches as check boxes and writes them back to the settings object it was
 * given by reference. The constructor builds the boxes and then fills them from the wanted
 * settings; each click copies the box states into checks_, and accept() copies them once more
 * before storing them through the schema row of each key. The switch table, boxes_ and checks_
 * share one index, so their order ties them together.
 */
#include "pages/settings/advanced_dlg.h"

#include "engine/settings_schema.h"
#include "res/colours.h"
#include "res/control_look.h"
#include "res/control_tables.h"
#include "res/picture_control.h"
#include "res/pictures.h"
#include "ui/bitmap_button.h"
#include "ui/control_layout.h"
#include "ui/dialog_font.h"
#include "ui/dialog_templates.h"

#include <QCheckBox>

namespace {

constexpr int kOkLook = 197;
constexpr int kCancelLook = 198;

// The captions are the dialog's own; what each box means to the modem comes from the schema.
struct Switch {
    int id;
    const char* caption;
    Key key;
};

// The order counts: loadChecks() reaches Auto-Connect as boxes_[0], so it has to stay the first
// row. The class sizes boxes_ and checks_ for five, so a sixth row needs both arrays to grow.
constexpr std::array<Switch, 5> kSwitches{{
    {CAdvancedDlg::kAutoConnect, "Auto-Connect", Key::AutoConnect},
    {CAdvancedDlg::kEcho, "Echo Mode", Key::Echo},
    {CAdvancedDlg::kCommandResponse, "Command Response", Key::ResultCodes},
    {CAdvancedDlg::kEscape, "Escape Mode", Key::Escape},
    {CAdvancedDlg::kSleep, "Sleep Mode", Key::Sleep},
}};

constexpr ControlTable kTable = res::kAdvancedControls;
constexpr int kOk = 1;
constexpr int kCancel = 2;

} // namespace

CAdvancedDlg::CAdvancedDlg(QWidget* parent, ModemSettings& wanted)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      wanted_(wanted) {
    setObjectName(QString::number(tmpl::kAdvanced));
    setWindowTitle(QStringLiteral("Advanced Settings"));
    setFixedSize(tmpl::kAdvancedClient);
    setFont(pageFont());
    // The dialog's white brush, under its picture.
    QPalette white = palette();
    white.setColor(QPalette::Window, QColor(res::kDialogWhite));
    setPalette(white);
    createControls();
    res::addBackground(this, res::kAdvancedBackground);
    res::setPanelColour(this, kTable, res::kDialogWhite);
    loadChecks();
}

CAdvancedDlg::~CAdvancedDlg() = default;

void CAdvancedDlg::createControls() {
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        const Switch& s = kSwitches[i];
        auto* box = nameControl(new QCheckBox(this), kTable, s.id);
        box->setAccessibleName(QString::fromLatin1(s.caption));
        // clicked comes only from the user, not from setChecked(), so loadChecks() can fill the
        // boxes one by one without pullChecks() overwriting checks_ halfway.
        connect(box, &QCheckBox::clicked, this, &CAdvancedDlg::pullChecks);
        boxes_[i] = box;
    }
    ok_ = nameControl(new BitmapButton(QStringLiteral("OK"), this), kTable, kOk);
    cancel_ = nameControl(new BitmapButton(QStringLiteral("Cancel"), this), kTable, kCancel);
    placeControls(this, kTable);
    ok_->setLook(kOkLook);
    ok_->sizeToFace();
    // Enter is OK and Escape Cancel, as in any dialog.
    ok_->setDefault(true);
    cancel_->setLook(kCancelLook);
    cancel_->sizeToFace();
    connect(ok_, &QPushButton::clicked, this, &CAdvancedDlg::accept);
    connect(cancel_, &QPushButton::clicked, this, &CAdvancedDlg::reject);
}

// A slave cannot connect on its own: its Auto-Connect box shows the value but is not offered.
void CAdvancedDlg::loadChecks() {
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        checks_[i] = switchIsOn(rowOf(kSwitches[i].key), wanted_) ? 1 : 0;
        boxes_[i]->setChecked(checks_[i] != 0);
    }
    // 0 is the master role. A disabled box keeps its check mark, so accept() on a slave stores the
    // loaded Auto-Connect value again unchanged.
    boxes_[0]->setEnabled(wanted_.atR == 0);
}

void CAdvancedDlg::pullChecks() {
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        checks_[i] = boxes_[i]->isChecked() ? 1 : 0;
    }
}

void CAdvancedDlg::accept() {
    pullChecks();
    for (size_t i = 0; i < kSwitches.size(); ++i) {
        setSwitch(rowOf(kSwitches[i].key), wanted_, checks_[i] != 0);
    }
    QDialog::accept();
}
