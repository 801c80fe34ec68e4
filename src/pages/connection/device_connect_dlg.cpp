#include "pages/connection/device_connect_dlg.h"

#include "app/dialog_font.h"
#include "app/dialog_keys.h"
#include "app/dialog_templates.h"
#include "protocol/modem_port.h"
#include "serial/port_list.h"

#include <QComboBox>

namespace {
constexpr int kPortCombo = 1048;
}

CDeviceConnectDlg::CDeviceConnectDlg(QWidget* parent)
    : QWidget(parent), portCombo_(new QComboBox(this)) {
    setObjectName(QString::number(tmpl::kConnectionPage));
    resize(tmpl::kPageSize);
    setFont(pageFont());
    swallowEnterAndEscape(this);
    portCombo_->setObjectName(QString::number(kPortCombo));
    portCombo_->setGeometry(57, 135, 85, portCombo_->sizeHint().height());
}

CDeviceConnectDlg::~CDeviceConnectDlg() {
    shutdownPage();
}

void CDeviceConnectDlg::refreshPortList() {
    ::refreshPortList(portCombo_);
}

bool CDeviceConnectDlg::portOpened() const {
    return port_ != nullptr && port_->isOpen();
}

void CDeviceConnectDlg::closeAndReset() {
    if (portOpened()) {
        port_->close();
    }
    portCombo_->setEnabled(true);
}

void CDeviceConnectDlg::shutdownPage() {
    if (portOpened()) {
        port_->close();
    }
}
