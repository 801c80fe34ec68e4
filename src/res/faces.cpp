/*
 * Keeps the table of button faces and paints them. findFace turns a picture number into a table
 * row and a look, and drawFace paints that pair. installFaces gives BitmapButton two callbacks
 * that answer for face numbers and return an empty result otherwise; the pixmap one goes through
 * picture(), which comes back to findFace and drawFace when its cache has no entry.
 */
#include "res/faces.h"

#include "res/pictures.h"
#include "ui/bitmap_button.h"
#include "ui/dialog_font.h"

#include <QLinearGradient>
#include <QPainter>

namespace res {

namespace {

// A number other than 0 may stand here once, as findFace returns the first match, and must differ
// from the background and frame numbers, as draw() and pictureSize() try faces first.
constexpr ButtonFaces kFaces[] = {
    {"PORT OPEN", {111, 25}, 162, 163, 203},
    {"Save Settings", {141, 25}, 154, 155, 0},
    {"Factory Reset", {141, 25}, 156, 157, 0},
    {"Advanced Settings", {181, 25}, 158, 159, 0},
    {"Transmit", {111, 25}, 160, 161, 0},
    {"Search Devices", {133, 25}, 187, 189, 208},
    {"Cancel Search", {125, 25}, 190, 191, 223},
    {"Connect", {91, 25}, 192, 193, 210},
    {"Pairing", {141, 25}, 0, 195, 204},
    {"OK", {70, 28}, 197, 0, 0},
    {"Cancel", {100, 28}, 198, 0, 0},
};

struct FaceColours {
    QColor top, bottom, edge, ink, shadow;
    int gloss; // alpha of the light upper half
};

FaceColours coloursOf(FaceLook look) {
    switch (look) {
    case FaceLook::Disabled:
        return {{222, 222, 222}, {196, 196, 196}, {168, 168, 168},
                {136, 136, 136}, {245, 245, 245}, 60};
    case FaceLook::Highlighted:
        return {{96, 186, 255}, {30, 136, 236}, {22, 104, 196}, Qt::white, {12, 80, 160}, 70};
    case FaceLook::Normal: break;
    }
    // Normal leaves the switch to arrive here, so these colours also serve a value outside the
    // enumeration.
    return {{70, 128, 206}, {26, 78, 156}, {18, 56, 118}, Qt::white, {10, 40, 90}, 50};
}

QFont captionFont(int height) {
    QFont font = pageFont();
    font.setBold(true);
    font.setStretch(QFont::Unstretched);
    // The 25 pixel high buttons get 13 pixel letters, the 28 pixel high OK and Cancel get 14.
    font.setPixelSize(height >= 28 ? 14 : 13);
    return font;
}

} // namespace

std::span<const ButtonFaces> buttonFaces() {
    return kFaces;
}

const ButtonFaces* findFace(int picture, FaceLook* look) {
    // 0 marks an absent look in the table, so it must be refused here; a search for it would match
    // the highlighted look of Save Settings.
    if (picture <= 0) {
        return nullptr;
    }
    for (const ButtonFaces& faces : kFaces) {
        for (auto [number, which] : {std::pair{faces.normal, FaceLook::Normal},
                                     {faces.disabled, FaceLook::Disabled},
                                     {faces.highlighted, FaceLook::Highlighted}}) {
            if (number == picture) {
                if (look != nullptr) {
                    *look = which;
                }
                return &faces;
            }
        }
    }
    return nullptr;
}

QPixmap drawFace(const ButtonFaces& button, FaceLook look) {
    const FaceColours c = coloursOf(look);
    const QSize size = button.size;
    QPixmap face(size);
    // A new pixmap has undefined contents; this keeps the corners outside the rounded outline
    // transparent.
    face.fill(Qt::transparent);
    QPainter p(&face);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // The half pixel puts the 1 pixel pen on pixel centres: a face 111 wide has its outline from
    // 0.5 to 110.5, fully inside the pixmap.
    const QRectF outline(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, c.top);
    fill.setColorAt(1, c.bottom);
    p.setPen(QPen(c.edge, 1));
    p.setBrush(fill);
    p.drawRoundedRect(outline, 4, 4);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, c.gloss));
    p.drawRoundedRect(QRectF(1.5, 1.5, size.width() - 3.0, size.height() / 2.0 - 1.0), 3, 3);

    p.setFont(captionFont(size.height()));
    const QRect text = face.rect();
    const QString caption = QString::fromLatin1(button.caption);
    p.setPen(c.shadow);
    // The shadow goes first, one pixel lower, so that the caption's ink covers it where they
    // overlap.
    p.drawText(text.translated(0, 1), Qt::AlignCenter, caption);
    p.setPen(c.ink);
    p.drawText(text, Qt::AlignCenter, caption);
    return face;
}

void installFaces() {
    BitmapButton::setFaceProvider(
        [](int look) { return findFace(look) != nullptr ? picture(look) : QPixmap(); },
        [](int look) { return findFace(look) != nullptr ? pictureSize(look) : QSize(); });
}

} // namespace res
