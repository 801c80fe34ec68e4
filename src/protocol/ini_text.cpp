/*
 * Reads and edits INI text while keeping its lines as they were. Document holds the raw lines, and
 * each lookup runs them through parseLine again, so there is no parsed state to keep in step. set
 * replaces or inserts a single entry, which leaves comments, order and spelling elsewhere alone,
 * and bytes puts the text together again. What set writes through entryLine must read back the
 * same through parseLine, so the two have to change together.
 */
#include "protocol/ini_text.h"

#include "protocol/text.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string_view>

namespace ini {
namespace {

constexpr std::string_view kBom = "\xEF\xBB\xBF";

bool isBlank(wchar_t c) {
    return c == L' ' || c == L'\t';
}

std::wstring_view trimmed(std::wstring_view text) {
    while (!text.empty() && isBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Folds ASCII letters only; accented letters that differ in case stay different names.
wchar_t foldCase(wchar_t c) {
    return (c >= L'a' && c <= L'z') ? static_cast<wchar_t>(c - L'a' + L'A') : c;
}

bool isQuote(wchar_t c) {
    return c == L'"' || c == L'\'';
}

Line parseLine(const std::string& raw) {
    const std::wstring decoded = fromBytes(raw);
    const std::wstring_view text = trimmed(decoded);
    Line line;
    line.text = text;
    if (text.empty()) {
        return line;
    }
    if (text.front() == L';' || text.front() == L'#') {
        line.kind = Line::Comment;
        return line;
    }
    if (text.front() == L'[') {
        const size_t close = text.find(L']');
        line.kind = Line::Section;
        // The name ends at the first ']' and text after it is ignored. With no ']' the rest of the
        // line is the name, so "[Modem" still opens the section Modem.
        line.name = trimmed(text.substr(1, close == std::wstring_view::npos ? close : close - 1));
        return line;
    }
    // The first '=' splits the line, so a value may hold more of them but a key may not.
    const size_t equals = text.find(L'=');
    if (equals == std::wstring_view::npos) {
        line.kind = Line::Other;
        return line;
    }
    line.kind = Line::Entry;
    line.name = trimmed(text.substr(0, equals));
    std::wstring_view value = trimmed(text.substr(equals + 1));
    // One matching pair of quotes is taken off after trimming, so blanks inside the quotes
    // survive. The size test keeps a lone quote from counting as both ends.
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()) {
        value = value.substr(1, value.size() - 2);
    }
    line.value = value;
    return line;
}

bool isSection(const std::string& raw, std::wstring_view section) {
    const Line line = parseLine(raw);
    return line.kind == Line::Section && sameName(line.name, section);
}

bool hasLineBreak(std::wstring_view text) {
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

// Outer blanks are refused because parseLine trims names: such a name would be written but never
// found again.
bool validName(std::wstring_view name) {
    return !name.empty() && !hasLineBreak(name) && trimmed(name).size() == name.size();
}

bool validSection(std::wstring_view section) {
    return validName(section) && section.find(L']') == std::wstring_view::npos;
}

// validName comes first because it refuses an empty key, on which front() would be undefined.
bool validKey(std::wstring_view key) {
    return validName(key) && key.find(L'=') == std::wstring_view::npos && key.front() != L'[' &&
           key.front() != L';' && key.front() != L'#';
}

std::string entryLine(const std::wstring& key, const std::wstring& value) {
    // Quotes are added just where reading would lose something: outer blanks would be trimmed, and
    // a value already in quotes would lose its own pair.
    const bool quote =
        !value.empty() &&
        (isBlank(value.front()) || isBlank(value.back()) ||
         (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()));
    return toUtf8(key) + "=" + (quote ? "\"" + toUtf8(value) + "\"" : toUtf8(value));
}

} // namespace

bool sameName(std::wstring_view a, std::wstring_view b) {
    // Not std::ranges::equal: the web build's library lacks it.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](wchar_t x, wchar_t y) { return foldCase(x) == foldCase(y); });
}

Document Document::parse(std::string bytes) {
    Document document;
    // The mark must go before the split, or it would hide the '[' of a first section line; bom_
    // lets bytes() put it back.
    if (bytes.starts_with(kBom)) {
        document.bom_ = true;
        bytes.erase(0, kBom.size());
    }
    std::istringstream lines(bytes);
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        document.lines_.push_back(std::move(line));
    }
    return document;
}

std::vector<Line> Document::lines() const {
    std::vector<Line> all;
    for (const std::string& raw : lines_) {
        Line line = parseLine(raw);
        line.number = all.size() + 1;
        line.utf8 = isUtf8(raw) && raw.find('\0') == std::string::npos;
        all.push_back(std::move(line));
    }
    return all;
}

// The first match wins. A section that appears twice is searched in both places, and entries
// before the first section header match nothing.
std::optional<std::wstring> Document::value(const std::wstring& section,
                                            const std::wstring& key) const {
    bool inSection = false;
    for (const std::string& raw : lines_) {
        const Line line = parseLine(raw);
        if (line.kind == Line::Section) {
            inSection = sameName(line.name, section);
        } else if (inSection && line.kind == Line::Entry && sameName(line.name, key)) {
            return line.value;
        }
    }
    return std::nullopt;
}

// The default stands in only for a missing key. A value that is present gives its leading digits:
// "12 ms" is 12 and "abc" is 0.
int Document::number(const std::wstring& section, const std::wstring& key, int defaultValue) const {
    const std::optional<std::wstring> text = value(section, key);
    if (!text) {
        return defaultValue;
    }
    std::wstring_view digits = trimmed(*text);
    const bool negative = digits.starts_with(L'-');
    if (negative || digits.starts_with(L'+')) {
        digits.remove_prefix(1);
    }
    // Unsigned arithmetic wraps on overflow, where int would be undefined: 4294967295 comes back
    // as -1.
    uint32_t result = 0;
    for (wchar_t c : digits) {
        if (c < L'0' || c > L'9') {
            break;
        }
        result = result * 10 + static_cast<uint32_t>(c - L'0');
    }
    return static_cast<int>(negative ? 0u - result : result);
}

// Names and value are checked before anything is touched, so a false return leaves the document as
// it was.
bool Document::set(const std::wstring& section, const std::wstring& key,
                   const std::wstring& value) {
    if (!validSection(section) || !validKey(key) || hasLineBreak(value)) {
        return false;
    }
    const std::string entry = entryLine(key, value);
    size_t i = 0;
    while (i < lines_.size() && !isSection(lines_[i], section)) {
        ++i;
    }
    if (i == lines_.size()) {
        lines_.push_back("[" + toUtf8(section) + "]");
        lines_.push_back(entry);
        return true;
    }
    // With a header at 0, entries at 1 and 2, a blank at 3 and the next section at 4, the new
    // entry goes in at 3 and the blank still parts the sections.
    size_t insertAt = ++i; // after the last non-blank line of the section
    for (; i < lines_.size(); ++i) {
        const Line line = parseLine(lines_[i]);
        if (line.kind == Line::Section) {
            break;
        }
        if (line.kind == Line::Entry && sameName(line.name, key)) {
            // The whole line is replaced, so the key takes the caller's spelling and the old
            // quotes go.
            lines_[i] = entry;
            return true;
        }
        if (!trimmed(fromBytes(lines_[i])).empty()) {
            insertAt = i + 1;
        }
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
    return true;
}

std::string Document::bytes() const {
    std::string bytes = bom_ ? std::string(kBom) : std::string();
    for (const std::string& line : lines_) {
        bytes += line;
        // Each line ends in CR LF, the last one included, whatever endings were read.
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace ini
