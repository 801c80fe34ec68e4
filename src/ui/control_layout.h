#pragma once
// A dialog's control table: each control's template id, its object name (a word, unique within
// its window, by which tests and tools find it), its place over the background picture, and its
// look. The dialog creates and places its controls from the table, and the background picture
// draws each caption beside the place the table gives its control.

#include <QRect>
#include <QString>
#include <span>
#include <string_view>

class QWidget;

enum class ControlLook {
    Plain,
    OnPanel, // a radio button or check box without text, on the picture's panel colour
};

struct ControlRow {
    int id;
    const char* name;
    QRect place;
    ControlLook look = ControlLook::Plain;
};

using ControlTable = std::span<const ControlRow>;

// The row of a control, or nullptr when the table has none.
const ControlRow* findControl(ControlTable table, int id);
const ControlRow* findControl(ControlTable table, std::string_view name);
// The object name of control `id`; empty when the table has none.
QString controlName(ControlTable table, int id);

// Names `control` after its row (and for screen readers, when given) and returns it.
template <class T>
T* nameControl(T* control, ControlTable table, int id, const QString& accessibleName = {}) {
    control->setObjectName(controlName(table, id));
    if (!accessibleName.isEmpty()) {
        control->setAccessibleName(accessibleName);
    }
    return control;
}

// Moves every child of `dialog` the table names to its place. A combo box keeps the height of
// its closed box: the template's height was that of its drop-down list.
void placeControls(QWidget* dialog, ControlTable table);
