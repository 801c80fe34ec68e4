/*
 * Builds an ICO file in memory with the pictures stored as PNG: a 6-byte header, a 16-byte entry
 * per picture, then the PNG data in the same order. The pictures are encoded first, since the
 * entries need their sizes. If one is null, larger than 256 pixels on a side or cannot be encoded,
 * the result is empty.
 */
#include "data/ico_file.h"

#include <QBuffer>
#include <QtEndian>

namespace ico {
namespace {

constexpr int kLargest = 256;
constexpr int kHeaderSize = 6;
constexpr int kEntrySize = 16;

// ICO numbers are little-endian, so the value is converted before its bytes are copied.
void put16(QByteArray& out, quint16 value) {
    const quint16 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

void put32(QByteArray& out, quint32 value) {
    const quint32 le = qToLittleEndian(value);
    out.append(reinterpret_cast<const char*>(&le), sizeof le);
}

QByteArray png(const QImage& picture) {
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.convertToFormat(QImage::Format_ARGB32).save(&buffer, "PNG")) {
        return {};
    }
    return data;
}

} // namespace

QByteArray file(const QList<QImage>& pictures) {
    // The header holds the count in 16 bits.
    if (pictures.isEmpty() || pictures.size() > 0xffff) {
        return {};
    }
    QList<QByteArray> data;
    for (const QImage& picture : pictures) {
        const QSize size = picture.size();
        if (picture.isNull() || size.width() > kLargest || size.height() > kLargest) {
            return {};
        }
        data << png(picture);
        if (data.last().isEmpty()) {
            return {};
        }
    }
    QByteArray out;
    put16(out, 0); // reserved
    put16(out, 1); // icons, not cursors
    put16(out, quint16(pictures.size()));
    // The data starts behind the last entry. With two pictures that is 6 + 2 * 16 = 38; if the
    // first takes 1000 bytes, the second starts at 1038.
    quint32 offset = kHeaderSize + kEntrySize * quint32(pictures.size());
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        // One byte per side, where 0 stands for 256.
        out.append(char(pictures[i].width() % kLargest));
        out.append(char(pictures[i].height() % kLargest));
        out.append(char(0)); // no palette
        out.append(char(0)); // reserved
        put16(out, 1);       // colour planes
        put16(out, 32);      // bits per pixel
        put32(out, quint32(data[i].size()));
        put32(out, offset);
        offset += quint32(data[i].size());
    }
    for (const QByteArray& picture : data) {
        out += picture;
    }
    return out;
}

} // namespace ico
