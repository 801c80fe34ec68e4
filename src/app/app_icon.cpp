#include "app/app_icon.h"

#include "res/icon_art.h"

#include <QCoreApplication>
#include <QPainter>

QPixmap appIconPixmap(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    res::paintEmblem(p, QRectF(0, 0, size, size));
    return pixmap;
}

// Drawn once for the application and its windows; the pixmaps go with the application rather
// than at static destruction.
QIcon appIcon() {
    static QIcon icon;
    if (icon.isNull()) {
        for (int size : {16, 24, 32, 48, 64, 128, 256}) {
            icon.addPixmap(appIconPixmap(size));
        }
        qAddPostRoutine([] { icon = QIcon(); });
    }
    return icon;
}
