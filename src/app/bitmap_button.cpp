/*
 * Draws push buttons from pictures supplied by one program-wide provider, which is asked again at
 * each paint with the button's look number. Without a provider or a picture the button paints as
 * an ordinary QPushButton.
 */
#include "app/bitmap_button.h"

#include <QPainter>

namespace {
BitmapButton::FaceProvider& faceProvider() {
    static BitmapButton::FaceProvider provider;
    return provider;
}
} // namespace

BitmapButton::BitmapButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // A drawn face covers the caption, so screen readers get it here.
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
    const QPixmap pixmap = face();
    if (!pixmap.isNull()) {
        // Logical size: 200 pixels at ratio 2 give a width of 100.
        resize(pixmap.deviceIndependentSize().toSize());
    }
}

void BitmapButton::setFaceProvider(FaceProvider provider) {
    faceProvider() = std::move(provider);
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
