#include "pages/settings/device_set_dlg.h"

#include "app/dialog_font.h"
#include "app/dialog_keys.h"
#include "app/dialog_templates.h"
#include "protocol/modem_port.h"
#include "serial/port_list.h"

#include <QComboBox>

namespace {
constexpr int kPortCombo = 1001;
}

CDeviceSetDlg::CDeviceSetDlg(QWidget* parent) : QWidget(parent), portCombo_(new QComboBox(this)) {
    setObjectName(QString::number(tmpl::kSettingsPage));
    resize(tmpl::kPageSize);
    setFont(pageFont());
    swallowEnterAndEscape(this);
    portCombo_->setObjectName(QString::number(kPortCombo));
    portCombo_->setGeometry(57, 135, 85, portCombo_->sizeHint().height());
}

CDeviceSetDlg::~CDeviceSetDlg() {
    shutdownPage();
}

void CDeviceSetDlg::refreshPortList() {
    ::refreshPortList(portCombo_);
}

bool CDeviceSetDlg::portOpened() const {
    return port_ != nullptr && port_->isOpen();
}

void CDeviceSetDlg::closeAndReset() {
    if (portOpened()) {
        port_->close();
    }
    portCombo_->setEnabled(true);
}

void CDeviceSetDlg::shutdownPage() {
    if (portOpened()) {
        port_->close();
    }
}
