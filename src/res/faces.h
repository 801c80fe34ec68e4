#pragma once
// The faces of the bitmap buttons: each a picture of the whole button with its caption, in up
// to three looks (normal blue, disabled grey, highlighted bright blue). The looks of one button
// share one size, so exchanging a face never resizes the button.

#include <QPixmap>
#include <QSize>
#include <span>

namespace res {

enum class FaceLook { Normal, Disabled, Highlighted };

struct ButtonFaces {
    const char* caption;
    QSize size;
    // Picture numbers of the looks; 0 where the button has no such look.
    int normal, disabled, highlighted;
};

std::span<const ButtonFaces> buttonFaces();

// The button and look a picture number stands for; nullptr when it is no face.
const ButtonFaces* findFace(int picture, FaceLook* look = nullptr);

QPixmap drawFace(const ButtonFaces& button, FaceLook look);

// Makes every BitmapButton show these faces (once at start-up).
void installFaces();

} // namespace res
