#include "res/icon_art.h"

#include <QLinearGradient>
#include <QPainterPath>

namespace res {

// Drawn on a 100 x 100 grid and scaled, so every size has the same shape.
void paintEmblem(QPainter& p, const QRectF& target) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(target.topLeft());
    p.scale(target.width() / 100.0, target.height() / 100.0);

    QLinearGradient tile(0, 0, 0, 100);
    tile.setColorAt(0, QColor(74, 150, 232));
    tile.setColorAt(1, QColor(22, 80, 160));
    QPainterPath outline;
    outline.addRoundedRect(QRectF(2, 2, 96, 96), 20, 20);
    p.setPen(Qt::NoPen);
    p.setBrush(tile);
    p.drawPath(outline);
    // Nothing is drawn beyond the tile's rounded corners.
    p.setClipPath(outline, Qt::IntersectClip);

    QPen stroke(Qt::white, 13, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(stroke);
    p.setBrush(Qt::NoBrush);
    QPainterPath v;
    v.moveTo(20, 34);
    v.lineTo(42, 82);
    v.lineTo(64, 34);
    p.drawPath(v);

    stroke.setWidth(7);
    p.setPen(stroke);
    const QPointF source(66, 36);
    for (int r : {14, 25}) {
        p.drawArc(QRectF(source.x() - r, source.y() - r, 2 * r, 2 * r), 5 * 16, 70 * 16);
    }
    p.restore();
}

} // namespace res
