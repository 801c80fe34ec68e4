#include "res/control_look.h"

#include <QColor>
#include <QPalette>
#include <QWidget>

namespace res {

void setPanelColour(QWidget* page, std::initializer_list<int> ids, QRgb colour) {
    for (int id : ids) {
        auto* control = page->findChild<QWidget*>(QString::number(id));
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
