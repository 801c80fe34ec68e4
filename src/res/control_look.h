#pragma once
// Radio buttons and check boxes sit on a picture's panel without a box of their own: they are
// transparent, and their background colour is the panel's, for anything that still fills it.

#include <QRgb>
#include <initializer_list>

class QWidget;

namespace res {

// The controls of `page` with these ids.
void setPanelColour(QWidget* page, std::initializer_list<int> ids, QRgb colour);

} // namespace res
