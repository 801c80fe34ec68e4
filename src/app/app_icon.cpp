#include "app/app_icon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Drawn on a 100 x 100 grid and scaled, so every size has the same shape.
void paintIcon(QPainter& p) {
    QLinearGradient tile(0, 0, 0, 100);
    tile.setColorAt(0, QColor(66, 150, 235));
    tile.setColorAt(1, QColor(18, 82, 170));
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawRoundedRect(QRectF(2, 2, 96, 96), 20, 20);

    QPen stroke(Qt::white, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(20, 34);
    v.lineTo(42, 82);
    v.lineTo(64, 34);
    p.drawPath(v);

    stroke.setWidth(8);
    p.setPen(stroke);
    const QPointF source(66, 36);
    for (int r : {14, 27}) {
        p.drawArc(QRectF(source.x() - r, source.y() - r, 2 * r, 2 * r), 5 * 16, 70 * 16);
    }
}

} // namespace

QPixmap appIconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 100.0, size / 100.0);
    paintIcon(p);
    return pixmap;
}

QIcon appIcon() {
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256}) {
        icon.addPixmap(appIconPixmap(size));
    }
    return icon;
}
