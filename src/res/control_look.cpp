/*
 * Walks a control table and, for the rows marked OnPanel, sets the child widget's window colour
 * while leaving the widget unfilled; a row whose widget is not found under the page is skipped.
 */
#include "res/control_look.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace res {

void setPanelColour(QWidget* page, ControlTable table, QRgb colour) {
    for (const ControlRow& row : table) {
        if (row.look != ControlLook::OnPanel) {
            continue;
        }
        auto* control = page->findChild<QWidget*>(QString::fromLatin1(row.name));
        if (control == nullptr) {
            continue;
        }
        QPalette palette = control->palette();
        palette.setColor(QPalette::Window, QColor(colour));
        control->setPalette(palette);
        control->setAutoFillBackground(false);
    }
}

} // namespace res
