/*
 * Looks up each place's id as a decimal object name anywhere below the dialog and sets that
 * widget's geometry; an id without a match is skipped.
 */
#include "app/control_layout.h"

#include <QComboBox>
#include <QWidget>

void placeControls(QWidget* dialog, std::span<const ControlPlace> places) {
    for (const ControlPlace& place : places) {
        if (auto* control = dialog->findChild<QWidget*>(QString::number(place.id))) {
            const bool combo = qobject_cast<QComboBox*>(control) != nullptr;
            control->setGeometry(place.x, place.y, place.w,
                                 combo ? control->sizeHint().height() : place.h);
        }
    }
}
