#include "production/units_table.h"

#include "platform/profile_file.h"
#include "protocol/text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

namespace {

// Thousands of units fit in well under this; anything larger is not a units table.
constexpr std::uintmax_t kMaxTableBytes = 16 << 20;

struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

// Spreadsheets save with the list separator of their locale, so ';' or a tab where a comma is
// expected. Keys hold none of the three: whichever the header line uses separates the file.
char separatorOf(std::string_view text) {
    const size_t start = std::min(text.find_first_not_of("\r\n"), text.size());
    const std::string_view header = text.substr(start, text.find('\n', start) - start);
    if (header.find(',') != std::string_view::npos) {
        return ',';
    }
    const size_t other = header.find_first_of(";\t");
    return other == std::string_view::npos ? ',' : header[other];
}

// Splits CSV records: quoted fields may hold the separator, doubled quotes and line breaks; CR LF
// ends a record as LF does. An error text for a quote left open or text after a closing quote.
std::variant<std::vector<Record>, std::string> splitRecords(std::string_view text, char sep) {
    std::vector<Record> records;
    Record current{1, {}};
    std::string field;
    int line = 1;
    size_t i = 0;
    bool blank = true; // the record so far holds nothing at all
    while (i < text.size()) {
        const char c = text[i];
        if (c == '"' && field.empty()) {
            const int opened = line;
            ++i;
            for (;; ++i) {
                if (i >= text.size()) {
                    return "line " + std::to_string(opened) + ": a quoted field is not closed";
                }
                if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else if (text[i] == '"') {
                    ++i;
                    break;
                } else {
                    line += text[i] == '\n' ? 1 : 0;
                    field += text[i];
                }
            }
            blank = false;
            if (i < text.size() && text[i] != sep && text[i] != '\n' && text[i] != '\r') {
                return "line " + std::to_string(line) + ": text after a closing quote";
            }
            continue;
        }
        if (c == sep) {
            current.fields.push_back(std::move(field));
            field.clear();
            blank = false;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            i += c == '\r' ? 1 : 0;
            if (!blank || !field.empty()) {
                current.fields.push_back(std::move(field));
                records.push_back(std::move(current));
            }
            field.clear();
            current = Record{++line, {}};
            blank = true;
        } else {
            field += c;
        }
        ++i;
    }
    if (!blank || !field.empty()) {
        current.fields.push_back(std::move(field));
        records.push_back(std::move(current));
    }
    return records;
}

std::string knownKeys() {
    std::string text;
    for (const Key k : allKeys()) {
        text += (text.empty() ? "" : " ") + std::string(keyName(k));
    }
    return text;
}

std::string_view trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Headers are typed by hand or capitalised by spreadsheets: "Name , PIN" names name and pin.
std::optional<Key> headerKey(std::string_view text) {
    std::string name(trimmed(text));
    std::transform(name.begin(), name.end(), name.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return keyOf(name);
}

std::variant<std::vector<Key>, std::string> headerKeys(const Record& header) {
    std::vector<Key> keys;
    for (const std::string& field : header.fields) {
        const auto key = headerKey(field);
        if (!key) {
            return "unknown key '" + std::string(trimmed(field)) +
                   "' in the header; a units table names settings: " + knownKeys();
        }
        if (std::find(keys.begin(), keys.end(), *key) != keys.end()) {
            return "the key '" + std::string(keyName(*key)) + "' is named twice in the header";
        }
        keys.push_back(*key);
    }
    return keys;
}

std::variant<UnitRow, std::string> unitOf(const Record& r, const std::vector<Key>& keys) {
    if (r.fields.size() != keys.size()) {
        return std::to_string(r.fields.size()) + " fields where the header names " +
               std::to_string(keys.size());
    }
    UnitRow row{r.line, {}, {}};
    for (size_t i = 0; i < keys.size(); ++i) {
        if (auto error = setValue(row.target, keys[i], r.fields[i])) {
            return std::string(keyName(keys[i])) + "='" + r.fields[i] + "': not " + *error;
        }
        row.values[keyName(keys[i])] = r.fields[i];
    }
    return row;
}

// The rows after the header; an error text naming the line.
std::optional<std::string> addRows(UnitsTable& table, const std::vector<Record>& records) {
    // Two units of one name cannot be told apart once they are programmed.
    std::map<std::string, int> lineOfName;
    for (size_t i = 1; i < records.size(); ++i) {
        const std::string at = "line " + std::to_string(records[i].line);
        auto unit = unitOf(records[i], table.keys);
        if (auto* error = std::get_if<std::string>(&unit)) {
            return at + ": " + *error;
        }
        const UnitRow& row = table.rows.emplace_back(std::move(std::get<UnitRow>(unit)));
        const auto name = row.values.find(std::string(keyName(Key::Name)));
        if (name == row.values.end()) {
            continue;
        }
        const auto [first, added] = lineOfName.emplace(name->second, row.line);
        if (!added) {
            return at + " repeats the name of line " + std::to_string(first->second) + " (name='" +
                   name->second + "')";
        }
    }
    return std::nullopt;
}

// The line of the first NUL byte or byte that is not UTF-8, so that the one bad byte can be
// found in a large table.
std::optional<long> notTextLine(std::string_view text) {
    if (isUtf8(text) && text.find('\0') == std::string_view::npos) {
        return std::nullopt;
    }
    size_t good = 0;
    for (uint32_t v = 0; good < text.size();) {
        const size_t n = text[good] == '\0' ? 0 : utf8Sequence(text.substr(good), v);
        if (n == 0) {
            break;
        }
        good += n;
    }
    return 1 + std::count(text.begin(), text.begin() + static_cast<long>(good), '\n');
}

} // namespace

std::variant<UnitsTable, UnitsError> parseUnits(const std::string& name, std::string_view text) {
    const auto fail = [&](const std::string& what) {
        return UnitsError{name + ": " + what};
    };
    if (const auto line = notTextLine(text)) {
        return fail("line " + std::to_string(*line) +
                    ": not a text file (a NUL byte or bytes that are not UTF-8)");
    }
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3); // spreadsheet programs start their UTF-8 files so
    }
    auto split = splitRecords(text, separatorOf(text));
    if (auto* error = std::get_if<std::string>(&split)) {
        return fail(*error);
    }
    const auto& records = std::get<std::vector<Record>>(split);
    if (records.empty()) {
        return fail("empty; a units table starts with a header naming settings (name,pin) and "
                    "holds one unit per row");
    }
    auto header = headerKeys(records.front());
    if (auto* error = std::get_if<std::string>(&header)) {
        return fail("line " + std::to_string(records.front().line) + ": " + *error);
    }
    UnitsTable table{std::get<std::vector<Key>>(header), {}};
    if (auto error = addRows(table, records)) {
        return fail(*error);
    }
    if (table.rows.empty()) {
        return fail("holds a header but no unit; add one row per unit");
    }
    return table;
}

std::variant<UnitsTable, UnitsError> readUnits(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path native = profile::nativePath(fromBytes(path));
    if (!fs::exists(native, ec)) {
        return UnitsError{path + ": no such units table"};
    }
    if (!fs::is_regular_file(native, ec)) {
        return UnitsError{path + ": not a regular file"};
    }
    if (const auto size = fs::file_size(native, ec); !ec && size > kMaxTableBytes) {
        return UnitsError{path + ": too large for a units table (over 16 MiB)"};
    }
    std::ifstream in(native, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!in) {
        return UnitsError{path + ": cannot be read"};
    }
    return parseUnits(path, bytes.str());
}
