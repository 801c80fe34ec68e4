#pragma once
// Where a dialog's controls sit over its background picture, by template id.

#include <span>

class QWidget;

struct ControlPlace {
    int id, x, y, w, h;
};

// Moves every child of `dialog` named by an id to its place. A combo box keeps the height of
// its closed box: the template's height was that of its drop-down list.
void placeControls(QWidget* dialog, std::span<const ControlPlace> places);
