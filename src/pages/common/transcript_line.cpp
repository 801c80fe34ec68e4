/*
 * Turns the raw bytes of a transcript line into one displayable row, either as text with tokens
 * for whatever cannot be shown or as plain hexadecimal.
 */
#include "pages/common/transcript_line.h"

#include "protocol/text.h"

#include <string_view>

namespace {

constexpr uint32_t kFirstPrintable = 0x20;
constexpr uint32_t kDelete = 0x7F;
constexpr uint32_t kLastC1Control = 0x9F;

QString byteToken(uint8_t byte) {
    switch (byte) {
    case '\r': return QStringLiteral("<CR>");
    case '\n': return QStringLiteral("<LF>");
    default:
        // Padded to two digits: 7 gives "7", then "07", so <0x07>.
        return QStringLiteral("<0x%1>").arg(
            QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0')));
    }
}

} // namespace

QString visibleText(const QByteArray& bytes) {
    const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
    QString out;
    for (size_t i = 0; i < all.size();) {
        uint32_t value = 0;
        const size_t length = utf8Sequence(all.substr(i), value);
        // Not valid UTF-8 here: one byte becomes a token and decoding tries again at the next, so
        // a broken byte never hides the text after it.
        if (length == 0) {
            out += byteToken(static_cast<uint8_t>(all[i]));
            ++i;
            continue;
        }
        // C1 controls count as controls too: a terminal would act on them.
        if (value < kFirstPrintable || (value >= kDelete && value <= kLastC1Control)) {
            // One token per byte, not per character: U+0085 arrives as C2 85 and shows as
            // <0xC2><0x85>.
            for (size_t j = 0; j < length; ++j) {
                out += byteToken(static_cast<uint8_t>(all[i + j]));
            }
            i += length;
            continue;
        }
        out += QString::fromUtf8(all.data() + i, static_cast<qsizetype>(length));
        i += length;
    }
    return out;
}

QString hexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString formatTranscriptLine(const TranscriptLine& line, bool hex) {
    const QLatin1String arrow(line.direction == StepState::Direction::Sent ? ">" : "<");
    // The line's text goes in with the last arg call, so a "%1" inside it stays as received.
    return QStringLiteral("%1 ms  %2 %3 %4")
        .arg(line.ms, 7)
        .arg(line.port, -6)
        .arg(arrow, hex ? hexText(line.bytes) : visibleText(line.bytes));
}
