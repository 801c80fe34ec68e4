#include "engine/settings_codec.h"

#include "protocol/baud.h"
#include "protocol/text.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <vector>

namespace vtl {
namespace {

std::optional<uint32_t> number(const std::wstring& text) {
    const std::string bytes = toUtf8(text);
    uint32_t n = 0;
    const auto r = std::from_chars(bytes.data(), bytes.data() + bytes.size(), n);
    if (bytes.empty() || r.ec != std::errc() || r.ptr != bytes.data() + bytes.size()) {
        return std::nullopt;
    }
    return n;
}

KeyError error(const FileKey& key, const std::wstring& value, std::string wanted) {
    return {key.section, key.name, value, std::move(wanted)};
}

std::optional<std::wstring> valueOf(const profile::Document& file, const FileKey& key) {
    return file.value(key.section, key.name);
}

// The rows in the order of their keys in the file.
std::vector<const SettingRow*> rowsInFileOrder() {
    std::vector<const SettingRow*> rows;
    for (const SettingRow& r : settingRows()) {
        rows.push_back(&r);
    }
    std::sort(rows.begin(), rows.end(), [](const SettingRow* a, const SettingRow* b) {
        return a->file[0].place < b->file[0].place;
    });
    return rows;
}

// The baud is named twice, by its index in the baud list and by its code; either will do, and
// both must name the same speed.
std::optional<KeyError> readBaud(const profile::Document& file, const SettingRow& row, Target& t) {
    const FileKey& indexKey = row.file[0];
    const FileKey& codeKey = row.file[1];
    const auto index = valueOf(file, indexKey);
    const auto code = valueOf(file, codeKey);
    std::optional<uint8_t> byIndex;
    std::optional<uint8_t> byCode;
    if (index) {
        const auto n = number(*index);
        if (!n || *n >= kBaudList.size()) {
            return error(indexKey, *index, "an index 0 to 10 of the baud list");
        }
        byIndex = static_cast<uint8_t>(*n);
    }
    if (code) {
        const auto n = number(*code);
        byCode = n && *n < 256 ? baudIndexOfCode(static_cast<uint8_t>(*n)) : std::nullopt;
        if (!byCode) {
            return error(codeKey, *code, "a baud code in decimal (53 for 115200)");
        }
    }
    if (byIndex && byCode && *byIndex != *byCode) {
        return error(codeKey, *code,
                     "the speed " + toUtf8(indexKey.name) + "=" + toUtf8(*index) + " names (" +
                         std::to_string(kBaudList[*byIndex].rate) + " against " +
                         std::to_string(kBaudList[*byCode].rate) + ")");
    }
    if (const auto chosen = byIndex ? byIndex : byCode) {
        t.values.*row.index = *chosen;
        t.values.*row.byte = static_cast<uint8_t>(kBaudList[*chosen].code);
        t.set(row.key);
    }
    return std::nullopt;
}

// One row's key; a value that may not be sent is an error.
std::optional<KeyError> readRow(const profile::Document& file, const SettingRow& row, Target& t) {
    if (row.kind == SettingKind::Baud) {
        return readBaud(file, row, t);
    }
    const FileKey& key = row.file[0];
    const auto v = valueOf(file, key);
    if (!v) {
        return std::nullopt;
    }
    switch (row.kind) {
    case SettingKind::Text:
        if (auto why = checkText(row.key, *v)) {
            return error(key, *v, *why);
        }
        t.values.*row.text = *v;
        break;
    case SettingKind::Bond: {
        const auto plain = plainAddress(*v);
        if (!plain) {
            return error(key, *v, "12 hexadecimal digits");
        }
        t.values.*row.sentText = *plain;
        t.values.*row.text = dashedAddress(*plain);
        break;
    }
    default: {
        // The switches of the file hold the modem's own bytes, whatever they mean.
        const auto n = number(*v);
        const uint8_t highest = highestByte(row);
        if (!n || *n > highest) {
            return error(key, *v, "a number 0 to " + std::to_string(highest));
        }
        t.values.*row.byte = static_cast<uint8_t>(*n);
        break;
    }
    }
    t.set(row.key);
    return std::nullopt;
}

} // namespace

std::variant<Target, KeyError> readStrict(const profile::Document& file) {
    static const std::vector<const SettingRow*> rows = rowsInFileOrder();
    Target t;
    for (const SettingRow* row : rows) {
        if (auto e = readRow(file, *row, t)) {
            return *e;
        }
    }
    return t;
}

void readLenient(const profile::Document& file, ModemSettings& settings) {
    for (const FileKey& k : fileKeys()) {
        if (k.text != nullptr) {
            settings.*k.text = valueOf(file, k).value_or(k.textMissing).substr(0, kTextKept);
        } else {
            settings.*k.byte = static_cast<uint8_t>(file.number(k.section, k.name, k.byteMissing));
        }
    }
}

bool write(profile::Document& file, const ModemSettings& settings) {
    for (const FileKey& k : fileKeys()) {
        const std::wstring value =
            k.text != nullptr ? settings.*k.text : std::to_wstring(settings.*k.byte);
        if (!file.set(k.section, k.name, value)) {
            return false;
        }
    }
    return true;
}

} // namespace vtl
