/*
 * Builds JSON text by walking the input one UTF-8 sequence at a time; lists join such literals
 * with commas.
 */
#include "cli/json.h"

#include "protocol/text.h"

#include <cstdio>

std::string jsonString(std::string_view utf8) {
    std::string out = "\"";
    while (!utf8.empty()) {
        uint32_t c = 0;
        size_t length = utf8Sequence(utf8, c);
        const bool notUtf8 = length == 0;
        if (notUtf8) {
            c = static_cast<unsigned char>(utf8[0]); // read as Latin-1, as profiles are
            length = 1;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F || notUtf8) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            out += escaped;
        } else {
            out += utf8.substr(0, length);
        }
        // length is at least 1, even after a failed decode, so the loop ends.
        utf8.remove_prefix(length);
    }
    return out + "\"";
}

std::string jsonList(const std::vector<std::string>& texts) {
    std::string out = "[";
    for (size_t i = 0; i < texts.size(); ++i) {
        out += (i == 0 ? "" : ",") + jsonString(texts[i]);
    }
    return out + "]";
}
