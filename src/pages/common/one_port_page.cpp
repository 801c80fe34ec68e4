/*
 * Joins a page's session host and port settings group, so that an opened port leads into the
 * read-back and a lost one leads back to the idle page. A loss is noticed by the host's callback
 * or by a refill that no longer lists the open port, and both end in endLostLine(). Refreshing,
 * shutting down and the destructor reach through group_, which is null until the derived page has
 * called createPortGroup().
 */
#include "pages/common/one_port_page.h"

#include "pages/common/port_list.h"
#include "ui/dialogs.h"

#include <QComboBox>

// probe_ is declared before host_, so it already owns the probe when the host is built with
// *probe_.
OnePortPage::OnePortPage(QWidget* parent, int templateId, std::unique_ptr<ModemPort> port,
                         std::unique_ptr<ModemProbe> probe, LinkConfig config)
    : ModemPage(parent, templateId), probe_(std::move(probe)),
      host_(new SessionHost(this, std::move(port), *probe_, config)) {
    host_->setObserver(this);
    host_->onLineLost = [this] {
        endLostLine();
    };
}

OnePortPage::~OnePortPage() {
    shutdownPage();
}

void OnePortPage::createPortGroup(ControlTable table, const PortGroupIds& ids,
                                  std::function<void()> opened) {
    group_ =
        new PortSettingsGroup(this, table, ids, wanted(), read(), *host_,
                              {[this] { return readBackDone_ || !host_->idle() || portOpened(); },
                               [this] { closeAndReset(); },
                               [this, opened = std::move(opened)] {
                                   if (opened) {
                                       opened();
                                   }
                                   host_->startReadBack(group_->portCombo()->currentText());
                               }});
}

void OnePortPage::refreshPortList() {
    ::refreshPortList(group_->portCombo());
    group_->portsRefilled();
    if (portOpened() && !group_->openedPortListed()) {
        endLostLine();
    }
}

void OnePortPage::shutdownPage() {
    host_->stopTimer();
    host_->close();
    group_->portOpened = false;
}

void OnePortPage::endLostLine() {
    if (!portOpened()) {
        return;
    }
    // The host's text is taken before closeAndReset() returns the page to idle, and the message is
    // posted last.
    const QString text = host_->endLostLine(group_->openedPort());
    group_->lineLost();
    closeAndReset();
    dialogs::postMessage(text, this);
}

void OnePortPage::failed(const SessionFailure& failure) {
    if (failure.kind == FailureKind::NoListing || failure.kind == FailureKind::NoAddress) {
        dialogs::postMessage(
            failure.kind == FailureKind::NoListing ? msg::kModemNotFound : msg::kModemFailed, this);
        closeAndReset();
    } // a lost line is ended by endLostLine(), which says where the walk stopped
}
