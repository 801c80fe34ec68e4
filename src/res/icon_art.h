#pragma once
// The program's emblem: a blue tile with a white "V" sending radio waves. The application icon
// and the title lines of the page pictures draw it.

#include <QPainter>
#include <QRectF>

namespace res {

void paintEmblem(QPainter& painter, const QRectF& target);

} // namespace res
