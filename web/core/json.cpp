/*
 * Writes JSON by appending to a string and reads flat objects of strings with a small scanner. The
 * reading functions pass one position along by reference: take() consumes a single expected
 * character, stringAt() a whole literal, and flatStrings() joins the two into a map. A departure
 * from the expected form ends the reading with nullopt, not with a partial map. On the writing
 * side keys and texts pass through quoted(), while raw() and array() insert what they get
 * unchanged, so their callers must hand in finished JSON.
 */
#include "web/core/json.h"

#include "protocol/text.h"

#include <cstdio>

namespace json {

namespace {

void escapeInto(std::string& out, uint32_t c) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "\\u%04x", static_cast<unsigned>(c));
    out += hex;
}

// Skips blanks; true when text[at] is then `c` (consumed).
bool take(std::string_view text, size_t& at, char c) {
    // The blanks stay skipped even when the character does not match, so a caller can go on to try
    // another one at the same place.
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\n' || text[at] == '\r' || text[at] == '\t')) {
        ++at;
    }
    if (at < text.size() && text[at] == c) {
        ++at;
        return true;
    }
    return false;
}

// Encodes a value below 0x10000 in one to three bytes; stringAt() writes the four-byte form
// itself. 0xE9 becomes the bytes C3 A9.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Needs exactly four digits, of either case, and leaves moving the position to the caller. "00e9"
// gives 233.
std::optional<uint32_t> hex4(std::string_view text, size_t at) {
    if (at + 4 > text.size()) {
        return std::nullopt;
    }
    uint32_t v = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const char h = text[i];
        const int d = h >= '0' && h <= '9'   ? h - '0'
                      : h >= 'a' && h <= 'f' ? h - 'a' + 10
                      : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                             : -1;
        if (d < 0) {
            return std::nullopt;
        }
        v = v * 16 + static_cast<uint32_t>(d);
    }
    return v;
}

// Returns the decoded text and leaves `at` just behind the closing quote. Text that ends before
// that quote gives nullopt, and so does an unknown escape.
std::optional<std::string> stringAt(std::string_view text, size_t& at) {
    if (!take(text, at, '"')) {
        return std::nullopt;
    }
    std::string out;
    while (at < text.size()) {
        const char c = text[at++];
        if (c == '"') {
            return out;
        }
        if (c != '\\') {
            out += c;
            continue;
        }
        if (at >= text.size()) {
            return std::nullopt;
        }
        const char e = text[at++];
        switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
            auto c16 = hex4(text, at);
            if (!c16) {
                return std::nullopt;
            }
            at += 4;
            // A surrogate pair is one character beyond the basic plane.
            if (*c16 >= 0xD800 && *c16 < 0xDC00 && text.substr(at, 2) == "\\u") {
                if (auto low = hex4(text, at + 2); low && *low >= 0xDC00 && *low < 0xE000) {
                    // D83D followed by DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600,
                    // written as F0 9F 98 80.
                    const uint32_t wide = 0x10000 + ((*c16 - 0xD800) << 10) + (*low - 0xDC00);
                    out += static_cast<char>(0xF0 | (wide >> 18));
                    out += static_cast<char>(0x80 | ((wide >> 12) & 0x3F));
                    out += static_cast<char>(0x80 | ((wide >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (wide & 0x3F));
                    // Steps over the second backslash, its u and four digits; the break then
                    // leaves the switch, so the first half is not written again on its own.
                    at += 6;
                    break;
                }
            }
            appendUtf8(out, *c16);
            break;
        }
        default: return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace

std::string quoted(std::string_view text) {
    std::string out = "\"";
    size_t at = 0;
    while (at < text.size()) {
        uint32_t c = 0;
        const size_t n = utf8Sequence(text.substr(at), c);
        if (n == 0) {
            escapeInto(out, static_cast<uint8_t>(text[at]));
            ++at;
            continue;
        }
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c == 0x7F) {
            escapeInto(out, c);
        } else {
            out.append(text.substr(at, n));
        }
        at += n;
    }
    return out + "\"";
}

void Object::key(std::string_view key) {
    // The body starts as an opening brace, so a length above 1 means that a field is already there
    // and needs a comma after it.
    if (body_.size() > 1) {
        body_ += ',';
    }
    body_ += quoted(key) + ':';
}

Object& Object::add(std::string_view k, std::string_view text) {
    key(k);
    body_ += quoted(text);
    return *this;
}

Object& Object::add(std::string_view k, bool value) {
    key(k);
    body_ += value ? "true" : "false";
    return *this;
}

Object& Object::add(std::string_view k, long long number) {
    key(k);
    body_ += std::to_string(number);
    return *this;
}

Object& Object::add(std::string_view k, const std::vector<std::string>& texts) {
    std::vector<std::string> values;
    for (const auto& t : texts) {
        values.push_back(quoted(t));
    }
    // The texts are quoted above, so they go in through raw(), which does not quote them again.
    return raw(k, array(values));
}

Object& Object::raw(std::string_view k, std::string_view json) {
    key(k);
    body_ += json;
    return *this;
}

std::string array(const std::vector<std::string>& jsonValues) {
    std::string out = "[";
    for (const auto& v : jsonValues) {
        out += (out.size() > 1 ? "," : "") + v;
    }
    return out + "]";
}

std::optional<std::map<std::string, std::string>> flatStrings(std::string_view text) {
    size_t at = 0;
    std::map<std::string, std::string> out;
    if (!take(text, at, '{')) {
        return std::nullopt;
    }
    // An empty object skips the loop. Inside it a comma must be followed by another key, so a
    // trailing comma fails in stringAt(), which finds no quote.
    if (!take(text, at, '}')) {
        do {
            auto k = stringAt(text, at);
            if (!k || !take(text, at, ':')) {
                return std::nullopt;
            }
            auto v = stringAt(text, at);
            if (!v) {
                return std::nullopt;
            }
            // A key that comes twice keeps its last value.
            out[*k] = *v;
        } while (take(text, at, ','));
        if (!take(text, at, '}')) {
            return std::nullopt;
        }
    }
    while (at < text.size() && (text[at] == ' ' || text[at] == '\n')) {
        ++at;
    }
    // Anything other than spaces and newlines behind the closing brace makes the whole text
    // unreadable.
    return at == text.size() ? std::optional(out) : std::nullopt;
}

} // namespace json
