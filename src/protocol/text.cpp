/*
 * Converts between wide texts and UTF-8 bytes. One strict decoder, decodeOne, serves both
 * fromBytes and utf8Sequence, so they agree on what is valid. They differ on a bad byte: fromBytes
 * keeps it as the character of the same value, while utf8Sequence returns 0 and leaves the choice
 * to its caller.
 */
#include "protocol/text.h"

std::string toUtf8(std::wstring_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<uint32_t>(text[i]);
        // Where wchar_t has 16 bits, characters beyond the first plane come as surrogate pairs.
        const uint32_t next = i + 1 < text.size() ? static_cast<uint32_t>(text[i + 1]) : 0;
        if (c >= 0xD800 && c <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate has no UTF-8 form
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            // E9 becomes C3 A9: the upper bits go into the lead byte, the low six into the next.
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c <= 0x10FFFF) {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

namespace {

// Length and value of the UTF-8 sequence at bytes[0], or 0 when it is not a valid one.
size_t decodeOne(const uint8_t* bytes, size_t count, uint32_t& value) {
    const uint8_t lead = bytes[0];
    size_t length = 0;
    uint32_t minimum = 0;
    // C0 and C1 could only begin overlong forms, and leads above F4 only values past 0x10FFFF.
    // ASCII ends in the 0 below as well, so callers must handle it first.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        minimum = 0x80;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        minimum = 0x800;
        value = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        minimum = 0x10000;
        value = lead & 0x07;
    } else {
        return 0;
    }
    // Checked before the loop, so a sequence cut off by the end of the input is refused, not read
    // past.
    if (length > count) {
        return 0;
    }
    for (size_t i = 1; i < length; ++i) {
        if ((bytes[i] & 0xC0) != 0x80) {
            return 0;
        }
        value = (value << 6) | (bytes[i] & 0x3F);
    }
    // The lead byte alone does not settle validity: E0 80 80 decodes to 0, below its minimum of
    // 0x800, and ED A0 80 to the surrogate D800.
    if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    return length;
}

} // namespace

namespace {

void appendCharacter(std::wstring& out, uint32_t value) {
    if constexpr (sizeof(wchar_t) == 2) {
        if (value >= 0x10000) {
            value -= 0x10000;
            // The reverse of the joining in toUtf8: 0x1F600 leaves 0xF600, which splits into D83D
            // and DE00.
            out += static_cast<wchar_t>(0xD800 + (value >> 10));
            out += static_cast<wchar_t>(0xDC00 + (value & 0x3FF));
            return;
        }
    }
    out += static_cast<wchar_t>(value);
}

} // namespace

std::wstring fromBytes(const uint8_t* bytes, size_t count) {
    std::wstring out;
    out.reserve(count);
    size_t i = 0;
    while (i < count) {
        if (bytes[i] < 0x80) {
            out += static_cast<wchar_t>(bytes[i++]);
            continue;
        }
        uint32_t value = 0;
        const size_t length = decodeOne(bytes + i, count - i, value);
        if (length == 0) {
            // Decoding resumes at the very next byte: E9 41 gives U+00E9, then A.
            out += static_cast<wchar_t>(bytes[i++]);
        } else {
            appendCharacter(out, value);
            i += length;
        }
    }
    return out;
}

std::wstring fromBytes(std::string_view bytes) {
    return fromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

size_t utf8Sequence(std::string_view bytes, uint32_t& value) {
    if (bytes.empty()) {
        return 0;
    }
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (data[0] < 0x80) {
        value = data[0];
        return 1;
    }
    return decodeOne(data, bytes.size(), value);
}

// An empty text counts as valid.
bool isUtf8(std::string_view bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size();) {
        const size_t length = utf8Sequence(bytes.substr(i), value);
        if (length == 0) {
            return false;
        }
        i += length;
    }
    return true;
}
