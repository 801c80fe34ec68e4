/*
 * Resolves a number to a button face, a background or a frame, and gives its size, its pixmap or a
 * direct painting of it. picture() keeps what draw() makes, while paintPicture() turns to that
 * store just for numbers that are neither background nor frame.
 */
#include "res/pictures.h"

#include "res/faces.h"
#include "res/page_art.h"

#include <QCoreApplication>
#include <QPainter>
#include <unordered_map>

namespace res {

namespace {

constexpr QSize kLogFrameSize{320, 192};
constexpr QSize kListFrameSize{320, 367};

using Cache = std::unordered_map<int, QPixmap>;

Cache& cache() {
    static Cache pictures;
    return pictures;
}

// Pixmaps belong to the application; they go with it rather than at static destruction.
void dropWithApplication() {
    static bool registered = false;
    if (!registered) {
        registered = true;
        qAddPostRoutine([] {
            cache().clear();
            // Lets a later application object in the same process register the clean-up again.
            registered = false;
        });
    }
}

QPixmap draw(int number) {
    FaceLook look{};
    if (const ButtonFaces* faces = findFace(number, &look)) {
        return drawFace(*faces, look);
    }
    if (findPageArt(number) != nullptr) {
        return drawBackground(number);
    }
    // What remains is a frame or an unknown number; the latter has an empty size and so yields a
    // null pixmap.
    const QSize frame = pictureSize(number);
    return frame.isEmpty() ? QPixmap() : drawFrame(frame);
}

} // namespace

QSize pictureSize(int number) {
    if (const ButtonFaces* faces = findFace(number)) {
        return faces->size;
    }
    if (const PageArt* art = findPageArt(number)) {
        return art->size;
    }
    switch (number) {
    case kLogFrame: return kLogFrameSize;
    case kListFrame: return kListFrameSize;
    default: return {};
    }
}

QPixmap picture(int number) {
    Cache& pictures = cache();
    if (auto found = pictures.find(number); found != pictures.end()) {
        return found->second;
    }
    QPixmap drawn = draw(number);
    // Without an application no clean-up would run, so the pixmap is returned without being kept.
    if (!drawn.isNull() && QCoreApplication::instance() != nullptr) {
        dropWithApplication();
        pictures.emplace(number, drawn);
    }
    return drawn;
}

void paintPicture(QPainter& p, int number, const QRect& area) {
    if (const PageArt* art = findPageArt(number)) {
        paintBackground(p, *art, area);
    } else if (number == kLogFrame || number == kListFrame) {
        paintFrame(p, pictureSize(number), area);
    } else {
        p.drawPixmap(area, picture(number), area);
    }
}

} // namespace res
