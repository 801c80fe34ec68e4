/*
 * Draws a picture over a push button and falls back to the ordinary button when there is none. The
 * two providers are shared by all buttons, and each button asks them with its look number whenever
 * it paints or sizes itself, keeping no copy. Installing providers does not repaint buttons
 * already on show.
 */
#include "ui/bitmap_button.h"

#include <QPainter>

namespace {
BitmapButton::FaceProvider& faceProvider() {
    static BitmapButton::FaceProvider provider;
    return provider;
}
BitmapButton::FaceSizeProvider& faceSizeProvider() {
    static BitmapButton::FaceSizeProvider sizes;
    return sizes;
}
} // namespace

BitmapButton::BitmapButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    setAccessibleName(caption);
    setFocusPolicy(Qt::TabFocus);
}

void BitmapButton::setLook(int look) {
    if (look_ == look) {
        return;
    }
    look_ = look;
    update();
}

void BitmapButton::sizeToFace() {
    if (faceSizeProvider()) {
        if (const QSize size = faceSizeProvider()(look_); !size.isEmpty()) {
            resize(size);
        }
        // An installed size provider has the last word: if its size is empty, the button keeps its
        // size and no face is fetched.
        return;
    }
    const QPixmap pixmap = face();
    if (!pixmap.isNull()) {
        resize(pixmap.deviceIndependentSize().toSize());
    }
}

void BitmapButton::setFaceProvider(FaceProvider provider, FaceSizeProvider sizes) {
    faceProvider() = std::move(provider);
    faceSizeProvider() = std::move(sizes);
}

QPixmap BitmapButton::face() const {
    return faceProvider() ? faceProvider()(look_) : QPixmap();
}

void BitmapButton::paintEvent(QPaintEvent* event) {
    const QPixmap pixmap = face();
    if (pixmap.isNull()) {
        QPushButton::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.drawPixmap(rect(), pixmap);
    if (isDown()) {
        painter.fillRect(rect(), QColor(0, 0, 0, 40));
    }
}
