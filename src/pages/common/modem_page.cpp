/*
 * Common base of the modem pages: it sets size and font from the templates, and calls
 * presentIdleState() whenever the page is shown or hidden by the program.
 */
#include "pages/common/modem_page.h"

#include "ui/dialog_font.h"
#include "ui/dialog_templates.h"
#include "ui/wait_cursor.h"

#include <QShowEvent>

ModemPage::ModemPage(QWidget* parent, int templateId) : QWidget(parent) {
    setObjectName(QString::number(templateId));
    resize(tmpl::kPageSize);
    setFont(pageFont());
}

void ModemPage::setBusy(bool busy) {
    busy_ = busy;
    showWaitCursor(this, busy);
}

void ModemPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous events come from the window system, as when a window is minimised or restored;
    // they leave the page's state alone.
    if (!event->spontaneous()) {
        presentIdleState();
    }
}

void ModemPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (!event->spontaneous()) {
        presentIdleState();
    }
}
