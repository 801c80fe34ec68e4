// vantorell-make-icons SIZE OUT.png: the application icon at one size, painted by the same code
// that draws the window icon, for the desktop's icon theme.
// vantorell-make-icons OUT.ico: every size Windows shows (title bar to Explorer's largest view)
// in one icon file, for the program's resources.

#include "data/ico_file.h"
#include "res/icon_art.h"

#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const int kIcoSizes[] = {16, 24, 32, 48, 64, 256};

QImage emblem(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    res::paintEmblem(painter, QRectF(0, 0, size, size));
    return image;
}

bool endsWith(const char* text, const char* end) {
    const std::size_t length = std::strlen(text);
    const std::size_t endLength = std::strlen(end);
    return length >= endLength && std::strcmp(text + length - endLength, end) == 0;
}

int writeIco(const char* path) {
    QList<QImage> pictures;
    for (int size : kIcoSizes) {
        pictures << emblem(size);
    }
    const QByteArray data = ico::file(pictures);
    // Whole or not at all: a build stopped half-way leaves no broken icon behind.
    QSaveFile out(QString::fromLocal8Bit(path));
    if (data.isEmpty() || !out.open(QIODevice::WriteOnly) || out.write(data) != data.size() ||
        !out.commit()) {
        std::fprintf(stderr, "vantorell-make-icons: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 2 && endsWith(argv[1], ".ico")) {
        return writeIco(argv[1]);
    }
    const int size = argc == 3 ? std::atoi(argv[1]) : 0;
    if (size < 1 || size > 1024) {
        std::fprintf(stderr, "usage: vantorell-make-icons SIZE OUT.png\n"
                             "       vantorell-make-icons OUT.ico\n");
        return 2;
    }
    if (!emblem(size).save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "vantorell-make-icons: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
