/*
 * Escapes text for messages by walking it one UTF-8 sequence at a time.
 */
#include "protocol/printable.h"

#include "protocol/text.h"

#include <cstdio>

std::string printable(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        uint32_t c = 0;
        const size_t length = utf8Sequence(text, c);
        char escaped[8];
        if (length == 0 || c < 0x20 || c == 0x7F) {
            std::snprintf(escaped, sizeof escaped, "\\x%02x", static_cast<unsigned char>(text[0]));
            out += escaped;
            // Only one byte is dropped after a bad one, so a valid sequence right behind it is
            // still recognised: FF 41 gives \xff, then A.
            text.remove_prefix(1);
            continue;
        }
        if (c >= 0x80 && c <= 0x9F) {
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += text.substr(0, length);
        }
        text.remove_prefix(length);
    }
    return out;
}
