// The Windows icon file: the container read back byte by byte and by Qt's own reader, each size
// the window icon's pixels, and pictures the format cannot hold refused.

#include "app/app_icon.h"
#include "data/ico_file.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QtEndian>
#include <vector>

namespace {

// One 16-byte record of the icon directory, reduced to the fields the tests check.
struct Entry {
    int width = 0; // as stored: 0 for 256
    int height = 0;
    int bits = 0;
    quint32 length = 0;
    quint32 offset = 0;
};

// Neither this nor at32 checks bounds; entries() compares the size before it calls them.
quint16 at16(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 at32(const QByteArray& data, qsizetype at) {
    return qFromLittleEndian<quint32>(data.constData() + at);
}

// The directory of an icon file; empty when its header is not an icon file's.
std::vector<Entry> entries(const QByteArray& data) {
    // The six-byte header is a reserved 0, the type, 1 for icons, and the number of pictures. The
    // size is tested first so that the reads stay inside the data.
    if (data.size() < 6 || at16(data, 0) != 0 || at16(data, 2) != 1) {
        return {};
    }
    std::vector<Entry> out;
    // Stops at the end of the data as well as at the stated count, so a cut-off directory gives
    // fewer entries. Six entries need 6 + 16 * 6 = 102 bytes.
    for (int i = 0; i < at16(data, 4) && data.size() >= 6 + 16 * (i + 1); ++i) {
        const qsizetype at = 6 + 16 * i;
        // Without the cast to quint8 a size byte of 128 or more could turn negative where char is
        // signed.
        out.push_back({quint8(data[at]), quint8(data[at + 1]), at16(data, at + 6),
                       at32(data, at + 8), at32(data, at + 12)});
    }
    return out;
}

// The largest gap in a single colour or alpha channel, 0 to 255. Both pictures must have the same
// size, as the loops follow the first; the caller asserts this beforehand.
int largestDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int largest = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            for (int shift : {0, 8, 16, 24}) {
                const int p = int((x.pixel(col, row) >> shift) & 0xff);
                const int q = int((y.pixel(col, row) >> shift) & 0xff);
                largest = std::max(largest, std::abs(p - q));
            }
        }
    }
    return largest;
}

TEST(WindowsIcon, HoldsEachSizeAsThePngOfTheWindowIcon) {
    QFile file(QStringLiteral(VT_ICON_DIR "/vantorell.ico"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
    const QByteArray data = file.readAll();
    const std::vector<Entry> found = entries(data);
    const std::vector<int> sizes{16, 24, 32, 48, 64, 256};
    ASSERT_EQ(found.size(), sizes.size());
    // The first picture starts right after the directory, at byte 102 for six entries.
    quint32 next = 6 + 16 * quint32(found.size());
    for (size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE(sizes[i]);
        const Entry& entry = found[i];
        // The remainder turns 256 into the stored 0 and leaves the smaller sizes as they are.
        EXPECT_EQ(entry.width, sizes[i] % 256);
        EXPECT_EQ(entry.height, sizes[i] % 256);
        EXPECT_EQ(entry.bits, 32);
        // Packed one after the other, each within the file.
        EXPECT_EQ(entry.offset, next);
        // Checked before mid(), which would silently shorten a range past the end. The sum is made
        // in qsizetype so that it cannot wrap at 32 bits.
        ASSERT_LE(qsizetype(entry.offset) + entry.length, data.size());
        next = entry.offset + entry.length;
        const QByteArray png = data.mid(entry.offset, entry.length);
        EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage picture = QImage::fromData(png, "PNG");
        ASSERT_EQ(picture.size(), QSize(sizes[i], sizes[i]));
        // A difference of one is allowed because converting between premultiplied and plain alpha
        // can round a channel.
        EXPECT_LE(largestDifference(picture, appIconPixmap(sizes[i]).toImage()), 1);
    }
    EXPECT_EQ(next, quint32(data.size())) << "nothing after the last picture";

    // Another reader of the format finds the same pictures.
    QBuffer buffer;
    buffer.setData(data);
    QImageReader reader(&buffer, "ico");
    ASSERT_EQ(reader.imageCount(), int(sizes.size())) << qPrintable(reader.errorString());
    for (int size : sizes) {
        const QImage picture = reader.read();
        EXPECT_EQ(picture.size(), QSize(size, size)) << qPrintable(reader.errorString());
        // Reading does not move the ico reader on, so the step to the next directory entry is
        // explicit.
        reader.jumpToNextImage();
    }
}

TEST(IcoFile, RefusesPicturesTheFormatCannotHold) {
    // Exactly at the limit and so acceptable by itself: in the rows that use it, the other picture
    // must cause the whole file to be refused.
    const QImage fine(256, 256, QImage::Format_ARGB32);
    const struct {
        const char* name;
        QList<QImage> pictures;
    } rows[] = {
        {"none", {}},
        {"too wide", {fine, QImage(257, 16, QImage::Format_ARGB32)}},
        {"too tall", {QImage(16, 300, QImage::Format_ARGB32)}},
        {"empty", {fine, QImage()}},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(ico::file(row.pictures).isEmpty()) << row.name;
    }
    // The counterpart to the refusals: 256 is still accepted, and width and height are stored
    // independently.
    const std::vector<Entry> one = entries(ico::file({QImage(256, 48, QImage::Format_ARGB32)}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].width, 0) << "256 is stored as 0";
    EXPECT_EQ(one[0].height, 48);
}

} // namespace
