#pragma once
// The text of private-profile (INI) files: "[SECTION]" lines, then "KEY=value" lines. Sections and
// keys match without regard to ASCII case; the first match wins. Lines starting with ';' or '#' are
// comments. Blanks around keys and values are ignored; a value wrapped in a pair of matching
// quotes is read without them, and a value that would lose blanks or quotes is written quoted,
// so every value without a line break reads back as written.
//
// Files are read as UTF-8 (byte-order mark allowed, bytes that are not UTF-8 taken as Latin-1)
// with LF or CRLF line ends. A write keeps every other line's bytes, replaces an existing key's
// value in place, appends a new key after the last non-blank line of its section and a new section
// at the end, and gives the whole text back with CRLF line ends. Files themselves are read and
// written by platform/profile.h.
//
// A section, key or value that could change the file's structure (a line break anywhere, '=' in
// a key, ']' in a section, an empty key or section) is refused: nothing is written.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ini {

// One line of a document as it is read, for readers that account for every line.
struct Line {
    enum Kind { Blank, Comment, Section, Entry, Other } kind = Blank;
    std::wstring name;  // a section's name or an entry's key
    std::wstring value; // an entry's value, without its quotes
    std::wstring text;  // the whole line, without the blanks around it
    size_t number = 0;  // counted from 1
    bool utf8 = true;   // false when the line holds a NUL byte or bytes that are not UTF-8
};

// Whether two section or key names match (ASCII letters in either case).
bool sameName(std::wstring_view a, std::wstring_view b);

class Document {
public:
    // The document the bytes of a file make.
    static Document parse(std::string bytes);
    // The file's bytes: the lines with CRLF ends, after the byte-order mark it was read with.
    std::string bytes() const;

    // Every line in file order.
    std::vector<Line> lines() const;
    std::optional<std::wstring> value(const std::wstring& section, const std::wstring& key) const;
    // The decimal number at the start of the value (an optional sign, then digits, wrapping
    // modulo 2^32), 0 when the value does not start with one, defaultValue when it is missing.
    int number(const std::wstring& section, const std::wstring& key, int defaultValue) const;
    bool set(const std::wstring& section, const std::wstring& key, const std::wstring& value);

private:
    std::vector<std::string> lines_; // raw bytes of each line, without its line end
    bool bom_ = false;
};

} // namespace ini
