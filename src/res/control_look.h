#pragma once
// Radio buttons and check boxes sit on a picture's panel without a box of their own: they are
// transparent, and their background colour is the panel's, for anything that still fills it.

#include "ui/control_layout.h"

#include <QRgb>

class QWidget;

namespace res {

// The controls of `page` that the table shows on the panel.
void setPanelColour(QWidget* page, ControlTable table, QRgb colour);

} // namespace res
