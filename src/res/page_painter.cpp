// Draws the page backgrounds and frames from their descriptions (page_art.cpp).

#include "res/colours.h"
#include "res/icon_art.h"
#include "res/page_art.h"
#include "res/pictures.h"
#include "ui/dialog_font.h"

#include <QLinearGradient>
#include <QPainter>

namespace res {

namespace {

constexpr int kPanelRadius = 8;
constexpr int kShadeHeight = 120;
constexpr QRect kPageEmblem{18, 12, 28, 28};
constexpr QRect kPageTitle{56, 10, 600, 32};
constexpr int kPageRuleY = 48;
constexpr QRect kDialogPanel{10, 10, 510, 270};
constexpr QRect kDialogEmblem{30, 26, 26, 26};
constexpr QRect kDialogTitle{66, 24, 400, 30};
constexpr int kDialogRuleY = 66;

QFont scaled(int pixelSize, bool bold) {
    QFont font = pageFont();
    // Clears any stretch the page font carries, so that titles and headings keep their natural
    // letter widths.
    font.setStretch(QFont::Unstretched);
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// Draws emblem, title and rule; the rule runs from the emblem's left edge to `right`. The font is
// left changed for the caller, so whatever draws text next has to set its own.
void paintTitle(QPainter& p, const char* title, QRect emblem, QRect text, int ruleY, int right) {
    paintEmblem(p, emblem);
    p.setFont(scaled(20, true));
    p.setPen(QColor(kTitleInk));
    p.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(title));
    p.save();
    // Without antialiasing the rule fills one row of pixels instead of blending over two. The
    // restore brings antialiasing back for the rounded panels painted afterwards.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QColor(kRule));
    p.drawLine(emblem.left(), ruleY, right, ruleY);
    p.restore();
}

void paintPageBackdrop(QPainter& p, const PageArt& art) {
    QLinearGradient shade(0, 0, 0, kShadeHeight);
    shade.setColorAt(0, QColor(kTopShade));
    // The shade ends in the same white that paintBackground() fills with, so no seam shows at y
    // 120.
    shade.setColorAt(1, Qt::white);
    p.fillRect(QRect(0, 0, art.size.width(), kShadeHeight), shade);
    // The rule keeps the emblem's margin on both sides: on a page 800 wide it runs from 18 to 782.
    paintTitle(p, art.title, kPageEmblem, kPageTitle, kPageRuleY,
               art.size.width() - kPageEmblem.left());
}

void paintDialogBackdrop(QPainter& p, const PageArt& art) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(kDialogWhite));
    p.drawRoundedRect(kDialogPanel, 12, 12);
    // QRect::right() is the last pixel inside, here 10 + 510 - 1 = 519. Less the emblem's margin
    // of 30 - 10 = 20 within the panel, the rule ends at 499.
    paintTitle(p, art.title, kDialogEmblem, kDialogTitle, kDialogRuleY,
               kDialogPanel.right() - (kDialogEmblem.left() - kDialogPanel.left()));
}

void paintPanel(QPainter& p, const Panel& panel) {
    p.setPen(QPen(QColor(kPanelEdge), 1));
    p.setBrush(QColor(kPanelGrey));
    // Moves the outline onto pixel centres: a panel from x 40 with width 346 is outlined from 40.5
    // to 385.5, so the pen stays inside the rectangle.
    p.drawRoundedRect(QRectF(panel.rect).adjusted(0.5, 0.5, -0.5, -0.5), kPanelRadius,
                      kPanelRadius);
    if (panel.heading != nullptr) {
        p.setFont(scaled(14, true));
        p.setPen(QColor(kHeadingBlue));
        // The inset is taken off both sides: a 346 wide panel with inset 14 leaves 318 for its
        // heading.
        const QRect line(panel.rect.left() + panel.headingInset, panel.rect.top() + 7,
                         panel.rect.width() - 2 * panel.headingInset, 18);
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter, QString::fromLatin1(panel.heading));
    }
}

// A margin around what an element covers, for its antialiased edges.
bool touches(const QRect& covered, const QRect& area) {
    return covered.adjusted(-2, -2, 2, 2).intersects(area);
}

} // namespace

// Only what reaches `area` is painted, so a repaint under a small control stays cheap; the
// painter clips to the area, so the pixels are the same as those of the whole picture.
void paintBackground(QPainter& p, const PageArt& art, const QRect& area) {
    // The whole area is filled first, because neither a fresh pixmap nor an opaque-painting widget
    // has been cleared beforehand.
    p.fillRect(area, art.backdrop == Backdrop::Page ? QColor(Qt::white) : QColor(kDialogSurround));
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (art.backdrop == Backdrop::Page) {
        if (touches({0, 0, art.size.width(), kShadeHeight}, area)) {
            paintPageBackdrop(p, art);
        }
    } else if (touches(kDialogPanel, area)) {
        paintDialogBackdrop(p, art);
    }
    // The order matters: panels cover the backdrop, and the captions come last so that no panel
    // hides them.
    for (const Panel& panel : art.panels) {
        if (touches(panel.rect, area)) {
            paintPanel(p, panel);
        }
    }
    // Set after the panels, since the title and the headings change the painter's font and pen.
    p.setFont(pageFont());
    p.setPen(QColor(kLabelGrey));
    for (const Caption& caption : art.captions) {
        const QRect place = captionRect(caption);
        if (touches(place, area)) {
            p.drawText(place, captionAlignment(caption), QString::fromLatin1(caption.text));
        }
    }
}

void paintFrame(QPainter& p, QSize size, const QRect& area) {
    p.fillRect(area, Qt::white);
    p.setPen(QColor(kFrameEdge));
    // A 1 pixel pen reaches one pixel beyond the rectangle's width and height, hence the -1: a 320
    // x 192 frame gets its far edges at x 319 and y 191. The painter must come without a brush, or
    // the white is painted over.
    p.drawRect(QRect(QPoint(), size).adjusted(0, 0, -1, -1));
}

QPixmap drawBackground(int number) {
    const PageArt* art = findPageArt(number);
    if (art == nullptr) {
        return {};
    }
    QPixmap picture(art->size);
    QPainter p(&picture);
    // The same routine serves partial repaints, which keeps the stored picture and direct painting
    // alike.
    paintBackground(p, *art, picture.rect());
    return picture;
}

QPixmap drawFrame(QSize size) {
    QPixmap frame(size);
    QPainter p(&frame);
    paintFrame(p, size, frame.rect());
    return frame;
}

} // namespace res
