#include "ui/dialog_font.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kDialogFace = "Microsoft Sans Serif";

// Proportions of the designed face: cell height and average character width per em, and the
// mean advance of its lower-case letters per em.
constexpr double kCellPerEm = 1.15;
constexpr double kAveragePerEm = 0.46;
constexpr double kLowerCasePerEm = 0.4895;

// The designed face if the machine has it, else the first stand-in it has, looked up once in the
// font list: asking Qt for a family that is not there costs a fontconfig search for fallbacks
// each time a font with that family is first used.
QString installedFace() {
#ifdef Q_OS_WIN
    // A system font there: no search, and the system's own fallback where it is missing.
    return QString::fromLatin1(kDialogFace);
#else
    static const QString found = [] {
        // A family that more than one foundry makes is listed as "Family [Foundry]".
        QStringList installed = QFontDatabase::families();
        for (QString& family : installed) {
            if (const qsizetype foundry = family.indexOf(QLatin1String(" [")); foundry > 0) {
                family.truncate(foundry);
            }
        }
        for (const char* family :
             {kDialogFace, "Nimbus Sans", "Liberation Sans", "Arimo", "DejaVu Sans"}) {
            if (installed.contains(QLatin1String(family), Qt::CaseInsensitive)) {
                return QString::fromLatin1(family);
            }
        }
        return QString::fromLatin1(kDialogFace); // none: the style hint picks one
    }();
    return found;
#endif
}

double lowerCaseAdvance(const QFont& font) {
    static const QString alphabet = QStringLiteral("abcdefghijklmnopqrstuvwxyz");
    return QFontMetricsF(font).horizontalAdvance(alphabet) / alphabet.size();
}

} // namespace

QFont dialogFont(int cellHeight, int averageWidth, int weight, const QString& face) {
    QFont font(face == QLatin1String(kDialogFace) ? installedFace() : face);
    font.setStyleHint(QFont::SansSerif);
    font.setWeight(static_cast<QFont::Weight>(std::clamp(weight / 10 * 10, 100, 900)));
    font.setHintingPreference(QFont::PreferFullHinting);
    const int em = std::max(1, static_cast<int>(std::lround(cellHeight / kCellPerEm)));
    font.setPixelSize(em);
    if (averageWidth > 0) {
        // What the average width would be in this face, had it the designed face's letters.
        const double natural = lowerCaseAdvance(font) * kAveragePerEm / kLowerCasePerEm;
        if (natural > 0) {
            const int stretch = static_cast<int>(std::lround(100.0 * averageWidth / natural));
            if (stretch != 100) {
                font.setStretch(std::clamp(stretch, 50, 200));
            }
        }
    }
    return font;
}

QFont pageFont() {
    return dialogFont(15, 6, 400, kDialogFace);
}
