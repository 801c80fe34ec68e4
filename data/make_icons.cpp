// vantorell-make-icons SIZE OUT.png: the application icon at one size, painted by the same code
// that draws the window icon, for the desktop's icon theme.

#include "res/icon_art.h"

#include <QImage>
#include <QPainter>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: vantorell-make-icons SIZE OUT.png\n");
        return 2;
    }
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        res::paintEmblem(painter, QRectF(0, 0, size, size));
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "vantorell-make-icons: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
