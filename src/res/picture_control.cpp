/*
 * Shows a picture by painting the dirty rectangle straight through paintPicture(), and places a
 * page's background beneath its sibling controls.
 */
#include "res/picture_control.h"

#include "res/pictures.h"

#include <QPaintEvent>
#include <QPainter>

namespace res {

PictureControl::PictureControl(int picture, QWidget* parent) : QWidget(parent), picture_(picture) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Qt does not clear the widget before a paint, so paintPicture() has to cover the whole dirty
    // rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(pictureSize(picture));
}

void PictureControl::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    paintPicture(p, picture_, event->rect());
}

PictureControl* addBackground(QWidget* page, int picture, const QString& name) {
    auto* background = new PictureControl(picture, page);
    background->setObjectName(name);
    background->move(0, 0);
    background->lower();
    return background;
}

} // namespace res
