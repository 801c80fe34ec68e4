/*
 * Looks up rows by scanning a control table from the front, and uses their names to find a
 * dialog's widgets and place them.
 */
#include "ui/control_layout.h"

#include <QComboBox>
#include <QWidget>

// The result points into the table's own rows and lives no longer than they do; of rows with equal
// ids the first wins.
const ControlRow* findControl(ControlTable table, int id) {
    for (const ControlRow& row : table) {
        if (row.id == id) {
            return &row;
        }
    }
    return nullptr;
}

const ControlRow* findControl(ControlTable table, std::string_view name) {
    for (const ControlRow& row : table) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

QString controlName(ControlTable table, int id) {
    const ControlRow* row = findControl(table, id);
    return row != nullptr ? QString::fromLatin1(row->name) : QString();
}

void placeControls(QWidget* dialog, ControlTable table) {
    for (const ControlRow& row : table) {
        // The search includes nested children, but the geometry counts from each control's direct
        // parent. A row without a widget is skipped.
        if (auto* control = dialog->findChild<QWidget*>(QString::fromLatin1(row.name))) {
            const bool combo = qobject_cast<QComboBox*>(control) != nullptr;
            const QRect& r = row.place;
            control->setGeometry(r.x(), r.y(), r.width(),
                                 combo ? control->sizeHint().height() : r.height());
        }
    }
}
