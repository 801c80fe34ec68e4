/*
 * Moves modem settings between an INI document and memory, with the key table of the settings
 * schema deciding which keys exist and which record field each one fills. A profile goes through
 * readStrict in two stages: its lines are first matched to known keys, then the table rows pick up
 * their values, check them and mark the setting in a Target. The first error ends the reading and
 * comes back as a KeyError. readLenient and write walk the same key list directly and check no
 * value against its row.
 */
#include "engine/settings_codec.h"

#include "protocol/baud.h"
#include "protocol/text.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

namespace vtl {
namespace {

// Takes the whole text as an unsigned decimal or gives nothing. from_chars accepts no sign or
// leading space, and the end test rejects a tail, so "12x" fails although 12 was parsed. Leading
// zeros pass ("007" is 7); a value too big for 32 bits gives nothing.
std::optional<uint32_t> number(const std::wstring& text) {
    const std::string bytes = toUtf8(text);
    uint32_t n = 0;
    const auto r = std::from_chars(bytes.data(), bytes.data() + bytes.size(), n);
    if (bytes.empty() || r.ec != std::errc() || r.ptr != bytes.data() + bytes.size()) {
        return std::nullopt;
    }
    return n;
}

// A known key as a profile gives it.
struct Given {
    const FileKey* key;
    size_t line;
    std::wstring value;
};

using GivenKeys = std::vector<Given>;

// `problem` keeps its default, BadValue, so this suits a known key whose value will not do.
KeyError error(const Given& given, std::string wanted) {
    return {.line = given.line,
            .section = given.key->section,
            .key = given.key->name,
            .value = given.value,
            .wanted = std::move(wanted)};
}

// The result points into `given`, so it must not be used after a push_back. Names are compared
// exactly because both sides carry the table's spelling.
const Given* valueOf(const GivenKeys& given, const FileKey& key) {
    for (const Given& g : given) {
        if (std::wstring_view(g.key->section) == key.section &&
            std::wstring_view(g.key->name) == key.name) {
            return &g;
        }
    }
    return nullptr;
}

// Returns the table's spelling, not the file's, which lets knownKey compare the section exactly.
const wchar_t* knownSection(std::wstring_view name) {
    for (const FileKey& k : fileKeys()) {
        if (ini::sameName(name, k.section)) {
            return k.section;
        }
    }
    return nullptr;
}

const FileKey* knownKey(const wchar_t* section, std::wstring_view name) {
    for (const FileKey& k : fileKeys()) {
        if (std::wstring_view(k.section) == section && ini::sameName(name, k.name)) {
            return &k;
        }
    }
    return nullptr;
}

// For a line that is no entry the whole text becomes the value, so that a message can show it.
KeyError lineError(KeyError::Problem problem, const ini::Line& line, const wchar_t* section) {
    return {.problem = problem,
            .line = line.number,
            .section = section != nullptr ? section : L"",
            .key = line.kind == ini::Line::Section ? L"" : line.name,
            .value = line.kind == ini::Line::Entry ? line.value : line.text};
}

// A key line of `section` (nothing before the first one); a key given twice must say the same
// both times: a reader would otherwise take the first, a person the last.
std::optional<KeyError> addEntry(GivenKeys& given, const ini::Line& line, const wchar_t* section) {
    if (section == nullptr) {
        return lineError(KeyError::NoSection, line, section);
    }
    const FileKey* key = knownKey(section, line.name);
    if (key == nullptr) {
        return lineError(KeyError::UnknownKey, line, section);
    }
    const Given* first = valueOf(given, *key);
    if (first == nullptr) {
        // Only the first occurrence is stored, so a third one is compared with the first as well.
        given.push_back({key, line.number, line.value});
    } else if (first->value != line.value) {
        KeyError e = lineError(KeyError::Repeated, line, section);
        e.key = key->name;
        e.wanted = "line " + std::to_string(first->line) + ": " + toUtf8(first->value);
        return e;
    }
    return std::nullopt;
}

// Every line accounted for; the known keys in the order of the file.
std::variant<GivenKeys, KeyError> givenKeys(const std::vector<ini::Line>& lines) {
    using ini::Line;
    // A pass of its own, so unreadable bytes are reported ahead of any other error, even one on an
    // earlier line.
    for (const Line& line : lines) {
        if (!line.utf8) {
            return KeyError{.problem = KeyError::NotText, .line = line.number};
        }
    }
    GivenKeys given;
    const wchar_t* section = nullptr;
    for (const Line& line : lines) {
        switch (line.kind) {
        case Line::Blank:
        case Line::Comment: break;
        case Line::Other: return lineError(KeyError::NotAnEntry, line, section);
        case Line::Section:
            if (!line.text.ends_with(L']')) {
                return lineError(KeyError::NotAnEntry, line, section);
            }
            // An unknown section ends the reading, so `section` is null only until the first
            // section line.
            section = knownSection(line.name);
            if (section == nullptr) {
                return KeyError{
                    .problem = KeyError::UnknownSection, .line = line.number, .section = line.name};
            }
            break;
        case Line::Entry:
            if (auto e = addEntry(given, line, section)) {
                return *e;
            }
            break;
        }
    }
    return given;
}

// The rows in the order of their keys in the file.
std::vector<const SettingRow*> rowsInFileOrder() {
    std::vector<const SettingRow*> rows;
    for (const SettingRow& r : settingRows()) {
        rows.push_back(&r);
    }
    // The place of a row's first key decides: name (0) comes first, escape (15) last. This also
    // fixes which bad value is reported first and the order of Target::keys.
    std::sort(rows.begin(), rows.end(), [](const SettingRow* a, const SettingRow* b) {
        return a->file[0].place < b->file[0].place;
    });
    return rows;
}

// The baud is named twice, by its index in the baud list and by its code; either will do, and
// both must name the same speed.
std::optional<KeyError> readBaud(const GivenKeys& file, const SettingRow& row, Target& t) {
    const FileKey& indexKey = row.file[0];
    const Given* index = valueOf(file, indexKey);
    const Given* code = valueOf(file, row.file[1]);
    std::optional<uint8_t> byIndex;
    std::optional<uint8_t> byCode;
    if (index != nullptr) {
        const auto n = number(index->value);
        if (!n || *n >= kBaudList.size()) {
            return error(*index, "an index 0 to 10 of the baud list");
        }
        byIndex = static_cast<uint8_t>(*n);
    }
    if (code != nullptr) {
        const auto n = number(code->value);
        // The range test must come before the cast: 309 would otherwise wrap to 53 and pass as a
        // valid code.
        byCode = n && *n < 256 ? baudIndexOfCode(static_cast<uint8_t>(*n)) : std::nullopt;
        if (!byCode) {
            return error(*code, "a baud code in decimal (53 for 115200)");
        }
    }
    if (byIndex && byCode && *byIndex != *byCode) {
        return error(*code, "the speed " + toUtf8(indexKey.name) + "=" + toUtf8(index->value) +
                                " names (" + std::to_string(kBaudList[*byIndex].rate) +
                                " against " + std::to_string(kBaudList[*byCode].rate) + ")");
    }
    // What counts is whether an index is present, not its value, so index 0 is a valid choice.
    // Either key alone fills both fields, as index and code are taken from the same list entry.
    // With neither key the baud stays out of the target.
    if (const auto chosen = byIndex ? byIndex : byCode) {
        t.values.*row.index = *chosen;
        t.values.*row.byte = static_cast<uint8_t>(kBaudList[*chosen].code);
        t.set(row.key);
    }
    return std::nullopt;
}

// One row's key; a value that may not be sent is an error.
std::optional<KeyError> readRow(const GivenKeys& file, const SettingRow& row, Target& t) {
    if (row.kind == SettingKind::Baud) {
        return readBaud(file, row, t);
    }
    const Given* given = valueOf(file, row.file[0]);
    if (given == nullptr) {
        return std::nullopt;
    }
    const std::wstring& v = given->value;
    switch (row.kind) {
    case SettingKind::Text:
        if (auto why = checkText(row.key, v)) {
            return error(*given, *why);
        }
        t.values.*row.text = v;
        break;
    case SettingKind::Bond: {
        const auto plain = plainAddress(v);
        if (!plain) {
            return error(*given, "12 hexadecimal digits");
        }
        // Both forms come from the same checked digits, so they agree however the file placed the
        // dashes.
        t.values.*row.sentText = *plain;
        t.values.*row.text = dashedAddress(*plain);
        break;
    }
    default: {
        // The switches of the file hold the modem's own bytes, whatever they mean.
        const auto n = number(v);
        // This is 2 for parity and 1 for role, stop bits and the switches. A switch that is on at
        // 0 needs no translation: ATQ=0 is stored as 0.
        const uint8_t highest = highestByte(row);
        if (!n || *n > highest) {
            return error(*given, "a number 0 to " + std::to_string(highest));
        }
        t.values.*row.byte = static_cast<uint8_t>(*n);
        break;
    }
    }
    // Reached only after the value was checked and stored, so a key in the target has a value
    // behind it.
    t.set(row.key);
    return std::nullopt;
}

} // namespace

std::variant<Target, KeyError> readStrict(const ini::Document& file) {
    static const std::vector<const SettingRow*> rows = rowsInFileOrder();
    auto given = givenKeys(file.lines());
    if (auto* e = std::get_if<KeyError>(&given)) {
        return *e;
    }
    Target t;
    for (const SettingRow* row : rows) {
        if (auto e = readRow(std::get<GivenKeys>(given), *row, t)) {
            return *e;
        }
    }
    // The modem's own address is a known key without a row, so a file holding nothing else ends
    // here.
    if (t.keys.empty()) {
        return KeyError{.problem = KeyError::NoSettings};
    }
    return t;
}

void readLenient(const ini::Document& file, ModemSettings& settings) {
    for (const FileKey& k : fileKeys()) {
        // A null `text` marks a byte key, here and in write.
        if (k.text != nullptr) {
            settings.*k.text =
                file.value(k.section, k.name).value_or(k.textMissing).substr(0, kTextKept);
        } else {
            // The cast does the only range handling: 300 becomes 44 (300 - 256).
            settings.*k.byte = static_cast<uint8_t>(file.number(k.section, k.name, k.byteMissing));
        }
    }
}

bool write(ini::Document& file, const ModemSettings& settings) {
    for (const FileKey& k : fileKeys()) {
        // The byte is promoted to int, so the baud code '5' is written as 53, the decimal form
        // readStrict expects.
        const std::wstring value =
            k.text != nullptr ? settings.*k.text : std::to_wstring(settings.*k.byte);
        if (!file.set(k.section, k.name, value)) {
            return false;
        }
    }
    return true;
}

} // namespace vtl
