/*
 * Reads a CSV table of units, one per row, under a header that names settings. The file is checked
 * for kind and size, then for being text; after that it is split into records, the header is
 * matched to keys, and setValue() parses the fields of each row into a target. The first problem
 * found ends the work and comes back as text with the file's name, never with a partial table.
 * Records carry the line they start on, since blank lines and quoted line breaks make it differ
 * from their index.
 */
#include "cli/units_table.h"

#include "platform/profile_file.h"
#include "protocol/text.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

// Thousands of units fit in well under this; anything larger is not a units table.
constexpr std::uintmax_t kMaxTableBytes = 16 << 20;

struct Record {
    int line = 0;
    std::vector<std::string> fields;
};

// Splits CSV records: quoted fields may hold commas, doubled quotes and line breaks; CR LF ends a
// record as LF does. An error text for a quote left open or text after a closing quote.
std::variant<std::vector<Record>, std::string> splitRecords(std::string_view text) {
    std::vector<Record> records;
    Record current{1, {}};
    std::string field;
    int line = 1;
    size_t i = 0;
    bool blank = true; // the record so far holds nothing at all
    while (i < text.size()) {
        const char c = text[i];
        // A quote opens a quoted field only at the field's start; in 5"x it is plain text.
        if (c == '"' && field.empty()) {
            // Kept for the error text: the search for a missing quote runs to the end of the file,
            // far from where the field began.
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
            // Makes a row holding just "" count as a record with one empty field, not as a blank
            // line.
            blank = false;
            if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
                return "line " + std::to_string(line) + ": text after a closing quote";
            }
            // i already stands behind the closing quote, on a separator or at the end. Going
            // through the ++i below would skip that separator and join two fields.
            continue;
        }
        if (c == ',') {
            current.fields.push_back(std::move(field));
            field.clear();
            blank = false;
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            // Steps over the CR, and the ++i at the end of the loop takes the LF. A CR without an
            // LF after it stays in the field as text.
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
    // Takes in the last record when the text does not end with a line break.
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

std::variant<std::vector<Key>, std::string> headerKeys(const Record& header) {
    std::vector<Key> keys;
    for (const std::string& name : header.fields) {
        const auto key = keyOf(name);
        if (!key) {
            return "unknown key '" + name +
                   "' in the header; a units table names settings: " + knownKeys();
        }
        // A second column for the same key would overwrite the first one's value in the target
        // without a word.
        for (const Key k : keys) {
            if (k == *key) {
                return "the key '" + name + "' is named twice in the header";
            }
        }
        keys.push_back(*key);
    }
    return keys;
}

std::variant<UnitRow, std::string> unitOf(const Record& r, const std::vector<Key>& keys) {
    // Has to come first, as the loop below indexes r.fields by the header's count.
    if (r.fields.size() != keys.size()) {
        return std::to_string(r.fields.size()) + " fields where the header names " +
               std::to_string(keys.size());
    }
    UnitRow row{r.line, {}, {}};
    for (size_t i = 0; i < keys.size(); ++i) {
        if (auto error = setValue(row.target, keys[i], r.fields[i])) {
            // setValue() names what it accepts, so the text reads like "baud='9601': not one of
            // 1200 2400 ...".
            return std::string(keyName(keys[i])) + "='" + r.fields[i] + "': not " + *error;
        }
        row.values[keyName(keys[i])] = r.fields[i];
    }
    return row;
}

} // namespace

std::variant<UnitsTable, UnitsError> parseUnits(const std::string& name, std::string_view text) {
    const auto fail = [&](const std::string& what) {
        return UnitsError{name + ": " + what};
    };
    if (!isUtf8(text) || text.find('\0') != std::string_view::npos) {
        // The line, so that the one bad byte can be found in a large table.
        const size_t good = [&] {
            size_t at = 0;
            for (uint32_t v = 0; at < text.size();) {
                const size_t n = text[at] == '\0' ? 0 : utf8Sequence(text.substr(at), v);
                if (n == 0) {
                    break;
                }
                at += n;
            }
            return at;
        }();
        const auto line = 1 + std::count(text.begin(), text.begin() + good, '\n');
        return fail("line " + std::to_string(line) +
                    ": not a text file (a NUL byte or bytes that are not UTF-8)");
    }
    // Left in, these three bytes would become part of the first header name, and keyOf() would not
    // know it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3); // spreadsheet programs start their UTF-8 files so
    }
    auto split = splitRecords(text);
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
    for (size_t i = 1; i < records.size(); ++i) {
        auto unit = unitOf(records[i], table.keys);
        if (auto* error = std::get_if<std::string>(&unit)) {
            return fail("line " + std::to_string(records[i].line) + ": " + *error);
        }
        table.rows.push_back(std::move(std::get<UnitRow>(unit)));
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
    // Tests the file's stream and not `bytes`: an empty file makes the insertion fail on `bytes`
    // alone, so it goes on to parseUnits() and is reported as empty.
    if (!in) {
        return UnitsError{path + ": cannot be read"};
    }
    return parseUnits(path, bytes.str());
}
