#include "pages/pairing/device_paring_dlg.h"

#include "app/dialog_font.h"
#include "app/dialog_keys.h"
#include "app/dialog_templates.h"
#include "protocol/modem_port.h"
#include "serial/port_list.h"

#include <QComboBox>

namespace {

constexpr int kMasterPortCombo = 1001;
constexpr int kSlavePortCombo = 1010;

bool isOpen(const ModemPort* port) {
    return port != nullptr && port->isOpen();
}

void closeSide(ModemPort* port, QComboBox* portCombo) {
    if (isOpen(port)) {
        port->close();
    }
    portCombo->setEnabled(true);
}

} // namespace

CDeviceParingDlg::CDeviceParingDlg(QWidget* parent)
    : QWidget(parent), masterPortCombo_(new QComboBox(this)), slavePortCombo_(new QComboBox(this)) {
    setObjectName(QString::number(tmpl::kPairingPage));
    resize(tmpl::kPageSize);
    setFont(pageFont());
    swallowEnterAndEscape(this);
    masterPortCombo_->setObjectName(QString::number(kMasterPortCombo));
    masterPortCombo_->setGeometry(57, 135, 85, masterPortCombo_->sizeHint().height());
    slavePortCombo_->setObjectName(QString::number(kSlavePortCombo));
    slavePortCombo_->setGeometry(437, 135, 85, slavePortCombo_->sizeHint().height());
}

CDeviceParingDlg::~CDeviceParingDlg() {
    closePorts();
}

void CDeviceParingDlg::refreshPortLists() {
    ::refreshPortLists(masterPortCombo_, slavePortCombo_);
}

bool CDeviceParingDlg::masterPortOpened() const {
    return isOpen(masterPort_);
}

bool CDeviceParingDlg::slavePortOpened() const {
    return isOpen(slavePort_);
}

void CDeviceParingDlg::closePorts() {
    closeSide(masterPort_, masterPortCombo_);
    closeSide(slavePort_, slavePortCombo_);
}
