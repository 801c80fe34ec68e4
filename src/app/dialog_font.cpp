/*
 * Turns a cell height, average width, weight and face into a QFont, first by shrinking the pixel
 * size until the line fits, then by stretching the letters.
 */
#include "app/dialog_font.h"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDialogFace = "Microsoft Sans Serif";

void addFallbacks() {
    static const bool done = [] {
        // The substitution table belongs to the whole process, so the static fills it once.
        QFont::insertSubstitutions(kDialogFace, {"Liberation Sans", "Arimo", "DejaVu Sans"});
        return true;
    }();
    (void)done;
}

} // namespace

QFont dialogFont(int cellHeight, int averageWidth, int weight, const QString& face) {
    addFallbacks();
    QFont font(face);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight / 10 * 10, 100, 900)));
    font.setHintingPreference(QFont::PreferFullHinting);
    // The cell height covers ascent and descent, as the dialogs measured it.
    int pixelSize = cellHeight;
    font.setPixelSize(pixelSize);
    // Stops at 1, since a pixel size must stay above zero.
    while (pixelSize > 1 && QFontMetrics(font).height() > cellHeight) {
        font.setPixelSize(--pixelSize);
    }
    const int natural = QFontMetrics(font).averageCharWidth();
    if (averageWidth > 0 && natural > 0 && natural != averageWidth) {
        // Measured at the final size: 6 wanted against 7 natural gives 85.7, so 86 percent.
        const int stretch = static_cast<int>(std::lround(100.0 * averageWidth / natural));
        font.setStretch(std::clamp(stretch, 50, 200));
    }
    return font;
}

QFont pageFont() {
    return dialogFont(15, 6, 400, kDialogFace);
}
