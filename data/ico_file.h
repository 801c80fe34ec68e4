#pragma once
// An icon file (.ico) holding one picture per size, each stored as PNG, the form Windows reads
// for every size since Vista. Little-endian header, one 16-byte entry per picture, then the
// PNG data in entry order.

#include <QByteArray>
#include <QImage>
#include <QList>

namespace ico {

// Pictures of 1 to 256 pixels a side. Empty when there are none, one is too large or empty for
// the format's one-byte sizes (256 is written as 0), or one cannot be encoded.
QByteArray file(const QList<QImage>& pictures);

} // namespace ico
