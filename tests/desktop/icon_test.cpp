// The icon theme's pictures against the window icon: the bitmaps are the window icon's own
// pixels, and the scalable drawing shows the same picture.

#include "app/app_icon.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <cstdlib>

namespace {

struct Difference {
    double mean = 0;     // per channel, 0-255
    double farShare = 0; // share of pixels with a channel more than 64 apart
    int largest = 0;
};

Difference compare(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    Difference d;
    long total = 0;
    int far = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            int pixelLargest = 0;
            for (int shift : {0, 8, 16, 24}) {
                const int delta = std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff));
                total += delta;
                pixelLargest = std::max(pixelLargest, delta);
            }
            far += pixelLargest > 64;
            d.largest = std::max(d.largest, pixelLargest);
        }
    }
    const double pixels = double(x.width()) * x.height();
    d.mean = total / (pixels * 4);
    d.farShare = far / pixels;
    return d;
}

QImage windowIcon(int size) {
    return appIconPixmap(size).toImage();
}

TEST(ThemeIcons, BitmapsAreTheWindowIconAtEachSize) {
    for (int size : {16, 32, 48, 64, 128, 256}) {
        SCOPED_TRACE(size);
        const QString file = QStringLiteral(VT_ICON_DIR "/%1x%1/" VT_APP_ID ".png").arg(size);
        const QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(image.size(), QSize(size, size));
        EXPECT_LE(compare(image, windowIcon(size)).largest, 1);
    }
}

TEST(ThemeIcons, ScalableDrawingShowsTheSamePicture) {
    TempDir dir;
    const QString png = QString::fromStdString((dir.path() / "svg.png").string());
    const int exitCode = QProcess::execute(
        QStringLiteral("rsvg-convert"),
        {QStringLiteral("-w"), QStringLiteral("128"), QStringLiteral("-h"), QStringLiteral("128"),
         QStringLiteral("-o"), png, QStringLiteral(VT_ICON_SVG)});
    ASSERT_EQ(exitCode, 0) << "rsvg-convert (librsvg2-bin) renders the SVG";
    const Difference d = compare(QImage(png), windowIcon(128));
    // Edges are smoothed differently by the two painters; the shapes must coincide.
    EXPECT_LT(d.mean, 2.0);
    EXPECT_LT(d.farShare, 0.005);
}

} // namespace
