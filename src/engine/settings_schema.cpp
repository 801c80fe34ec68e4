/*
 * Holds the table that ties each modem setting to its record fields, file keys, command and
 * accepted values, and answers lookups in it by key, field, letter or name. The file keys are
 * gathered from the same rows plus the modem's own address and sorted by place. The remaining
 * functions mostly read or change a record through a row's member pointers, so the row must be of
 * the kind they expect: the switch and choice functions use `byte` without testing it for null.
 * The table and the lists built from it are constant, so pointers and spans into them stay valid.
 */
#include "engine/settings_schema.h"

#include "engine/refused_text.h"
#include "protocol/at_commands.h"

#include <algorithm>
#include <cwctype>

namespace {

// Shared by the rows so that a section is spelled one way; settings_codec compares the table's
// sections exactly.
constexpr const wchar_t* kInformation = L"INFORMATION";
constexpr const wchar_t* kPort = L"PORT";
constexpr const wchar_t* kModem = L"MODEM SETTING";

using S = ModemSettings;

// Leaves `text` null, by which the reader and the writer recognise a byte key. The default is
// given as the record's own byte: '5' for the baud code is 53.
constexpr FileKey byteKey(const wchar_t* section, const wchar_t* name, uint8_t place,
                          uint8_t S::*byte, int missing) {
    return {.section = section, .name = name, .place = place, .byte = byte, .byteMissing = missing};
}

// `missing` must not be null, since readLenient builds a string from it.
constexpr FileKey textKey(const wchar_t* name, uint8_t place, std::wstring S::*text,
                          const wchar_t* missing) {
    return {.section = kInformation,
            .name = name,
            .place = place,
            .text = text,
            .textMissing = missing};
}

// `off` is derived as the opposite byte: on = 1 gives off = 0, while on = 0 (result codes,
// auto-connect) gives off = 1. The second file key stays empty, with a null name.
constexpr SettingRow switchRow(Key key, Field field, const char* cliName, char letter,
                               uint8_t S::*byte, std::wstring (*command)(uint8_t), uint8_t on,
                               FileKey file, bool needsEquals = false) {
    return {.key = key,
            .field = field,
            .kind = SettingKind::Switch,
            .cliName = cliName,
            .letter = letter,
            .letterNeedsEquals = needsEquals,
            .byte = byte,
            .byteCommand = command,
            .on = on,
            .off = static_cast<uint8_t>(on == 0 ? 1 : 0),
            .file = {file}};
}

// The defaults of a missing bond address (no dashes) and role (master) are not the factory
// values; they stay as they are so that existing files load as they always have.
const std::array<SettingRow, 14> kRows{{
    {.key = Key::Name,
     .field = Field::Name,
     .kind = SettingKind::Text,
     .cliName = "name",
     .letter = 'N',
     .text = &S::name,
     .textCommand = at::name,
     .maxText = kMaxName,
     .commaRefused = true,
     .listingSearch = 32,
     .listingKept = 31,
     .file = {textKey(L"DEVICE NAME", 0, &S::name, L"VANTORELL")}},
    {.key = Key::Pin,
     .field = Field::PinCode,
     .kind = SettingKind::Text,
     .cliName = "pin",
     .letter = 'P',
     .text = &S::pinCode,
     .textCommand = at::pinCode,
     .maxText = kMaxPin,
     .commaRefused = true,
     .listingSearch = 30,
     .listingKept = 30,
     .file = {textKey(L"DEVICE PIN CODE", 2, &S::pinCode, L"5827")}},
    {.key = Key::Bond,
     .field = Field::Bond,
     .kind = SettingKind::Bond,
     .cliName = "bond",
     .letter = 'D',
     .text = &S::bondAddress,
     .sentText = &S::bondAddressPlain,
     .textCommand = at::bondAddress,
     .listingKept = 14,
     .file = {textKey(L"DEVICE REMOTE BOND ADDRESS", 3, &S::bondAddress, L"000000000000")}},
    {.key = Key::Role,
     .field = Field::Role,
     .kind = SettingKind::Choice,
     .cliName = "role",
     .letter = 'R',
     .byte = &S::atR,
     .byteCommand = at::role,
     .words = {"master", "slave"},
     .file = {byteKey(kModem, L"ATR", 14, &S::atR, 0)}},
    {.key = Key::Baud,
     .field = Field::Baud,
     .kind = SettingKind::Baud,
     .cliName = "baud",
     .letter = 'L',
     .byte = &S::atL,
     .index = &S::baudIndex,
     .byteCommand = at::baudCode,
     .line = true,
     .file = {byteKey(kPort, L"BAUD RATE", 4, &S::baudIndex, 7),
              byteKey(kPort, L"BAUD RATE CHR", 5, &S::atL, '5')}},
    {.key = Key::Parity,
     .field = Field::Parity,
     .kind = SettingKind::Choice,
     .cliName = "parity",
     .letter = 'M',
     .byte = &S::atM,
     .byteCommand = at::parity,
     .words = {"none", "odd", "even"},
     .line = true,
     .file = {byteKey(kPort, L"PARITY", 7, &S::atM, 0)}},
    {.key = Key::StopBits,
     .field = Field::StopBits,
     .kind = SettingKind::Choice,
     .cliName = "stop_bits",
     .letter = 'K',
     .byte = &S::atK,
     .byteCommand = at::stopBits,
     .words = {"1", "2"},
     .wordsAreNumbers = true,
     .line = true,
     .file = {byteKey(kPort, L"STOP BIT", 6, &S::atK, 0)}},
    switchRow(Key::Echo, Field::Echo, "echo", 'E', &S::atE, at::echo, 1,
              byteKey(kModem, L"ATE", 9, &S::atE, 1), true),
    switchRow(Key::ResultCodes, Field::ResultCodes, "result_codes", 'Q', &S::atQ, at::resultCodes,
              0, byteKey(kModem, L"ATQ", 13, &S::atQ, 1)),
    switchRow(Key::Discoverable, Field::Discoverable, "discoverable", 'H', &S::atH,
              at::discoverable, 1, byteKey(kModem, L"ATH", 11, &S::atH, 1)),
    switchRow(Key::AutoConnect, Field::AutoConnect, "auto_connect", 'O', &S::atO, at::autoConnect,
              0, byteKey(kModem, L"ATO", 12, &S::atO, 0), true),
    switchRow(Key::Escape, Field::Escape, "escape", 'X', &S::atX, at::escapeMode, 1,
              byteKey(kModem, L"ATX", 15, &S::atX, 0)),
    switchRow(Key::Sleep, Field::Sleep, "sleep", 'G', &S::atG, at::sleepMode, 1,
              byteKey(kModem, L"ATG", 10, &S::atG, 0)),
    switchRow(Key::FlowControl, Field::Flow, "flow_control", 'C', &S::atC, at::flowControl, 1,
              byteKey(kModem, L"ATC", 8, &S::atC, 1)),
}};

// The modem's own address is kept in the file, though it is no setting of the modem.
const FileKey kOwnAddress = textKey(L"DEVICE ADDRESS", 1, &S::address, L"0000-00-000000");

} // namespace

std::span<const SettingRow> settingRows() {
    return kRows;
}

// The search result is dereferenced without a test for the end, so each Key must have a row. The
// 14 rows cover the 14 keys; a new Key needs its row at the same time.
const SettingRow& rowOf(Key key) {
    return *std::find_if(kRows.begin(), kRows.end(), [&](const auto& r) { return r.key == key; });
}

// Unlike the lookup by Key this one can fail, so the pointer must be tested before use.
const SettingRow* rowOf(Field field) {
    for (const SettingRow& r : kRows) {
        if (r.field == field) {
            return &r;
        }
    }
    return nullptr;
}

// The letters in the table all differ, so the first match is the only one. Case counts.
const SettingRow* rowOfLetter(char letter) {
    for (const SettingRow& r : kRows) {
        if (r.letter == letter) {
            return &r;
        }
    }
    return nullptr;
}

Field fieldOf(Key key) {
    return rowOf(key).field;
}

std::span<const FileKey> fileKeys() {
    // Built on the first call and not changed afterwards, which matters because settings_codec
    // keeps pointers to these copies.
    static const std::vector<FileKey> keys = [] {
        std::vector<FileKey> all{kOwnAddress};
        for (const SettingRow& r : kRows) {
            for (const FileKey& k : r.file) {
                // Only the baud fills both slots; the other rows leave the second name null. With
                // the modem's own address that makes 16 keys, at places 0 to 15.
                if (k.name != nullptr) {
                    all.push_back(k);
                }
            }
        }
        // Places must differ, as std::sort promises no order among equals. The modem's own address
        // enters first but has place 1, so it lands behind the device name.
        std::sort(all.begin(), all.end(),
                  [](const FileKey& a, const FileKey& b) { return a.place < b.place; });
        return all;
    }();
    return keys;
}

const std::vector<Key>& allKeys() {
    // Follows the table, not the file places: role is fourth here, though its file key has place
    // 14.
    static const std::vector<Key> keys = [] {
        std::vector<Key> all;
        for (const SettingRow& r : kRows) {
            all.push_back(r.key);
        }
        return all;
    }();
    return keys;
}

const char* keyName(Key key) {
    return rowOf(key).cliName;
}

// The comparison is exact: "baud" is found, "Baud" is not.
std::optional<Key> keyOf(std::string_view name) {
    for (const SettingRow& r : kRows) {
        if (name == r.cliName) {
            return r.key;
        }
    }
    return std::nullopt;
}

bool isLineKey(Key key) {
    return rowOf(key).line;
}

bool switchIsOn(const SettingRow& row, const ModemSettings& s) {
    // With `off` at 0 a byte of 7 reads as on. With `off` at 1 only the exact `on` byte counts, so
    // for auto-connect 0 is on and 7 is off.
    if (row.off == 0) {
        return s.*row.byte != 0;
    }
    return s.*row.byte == row.on;
}

void setSwitch(const SettingRow& row, ModemSettings& s, bool on) {
    // Switching auto-connect on therefore stores 0, which switchIsOn reads back as on.
    s.*row.byte = on ? row.on : row.off;
}

const char* wordOf(const SettingRow& row, const ModemSettings& s) {
    const uint8_t value = s.*row.byte;
    // The size test must come first to keep the index inside the array; the null test serves rows
    // with two words. Parity 2 gives "even", but role 2 has no word and gives "master".
    return value < row.words.size() && row.words[value] != nullptr ? row.words[value]
                                                                   : row.words[0];
}

uint8_t highestByte(const SettingRow& row) {
    if (row.kind != SettingKind::Choice) {
        return 1;
    }
    // The count gives the highest byte only while the words fill the array from the front without
    // a gap: two words for role give 1, three for parity give 2.
    const auto count = std::count_if(row.words.begin(), row.words.end(),
                                     [](const char* w) { return w != nullptr; });
    return static_cast<uint8_t>(count - 1);
}

void copySetting(const SettingRow& row, ModemSettings& to, const ModemSettings& from) {
    // A null member pointer means the setting lacks that field. The baud's code and index are
    // copied together, as are both forms of the bond address, so each pair stays as matched as it
    // was in `from`.
    for (auto byte : {row.byte, row.index}) {
        if (byte != nullptr) {
            to.*byte = from.*byte;
        }
    }
    for (auto text : {row.text, row.sentText}) {
        if (text != nullptr) {
            to.*text = from.*text;
        }
    }
}

std::optional<std::string> checkText(Key key, const std::wstring& text) {
    const SettingRow& row = rowOf(key);
    // Any key but Name is worded as a PIN code, so this is for Name and Pin. The other rows have
    // maxText 0, with which no text passes.
    const char* what = key == Key::Name ? "a name" : "a PIN code";
    // Length is tested first, so a text that is too long and also holds a comma gets the length
    // wording. An empty PIN code gives "a PIN code of 1 to 8 characters", which readRow passes on
    // as `wanted`.
    if (text.empty() || text.size() > row.maxText) {
        return std::string(what) + " of 1 to " + std::to_string(row.maxText) + " characters";
    }
    if (refusalOf(text, row.commaRefused) != TextRefusal::None) {
        return std::string(what) + " without commas, line breaks or control characters";
    }
    return std::nullopt;
}

std::optional<std::wstring> plainAddress(const std::wstring& address) {
    std::wstring plain;
    for (const wchar_t c : address) {
        // Dashes are dropped wherever they stand, and only the remaining digits are checked:
        // "0012-34-56789a" becomes "00123456789A".
        if (c != L'-') {
            plain += static_cast<wchar_t>(std::towupper(static_cast<wint_t>(c)));
        }
    }
    const bool hex = std::all_of(plain.begin(), plain.end(),
                                 [](wchar_t c) { return std::iswxdigit(static_cast<wint_t>(c)); });
    // The count also rejects empty input, for which all_of alone would be true.
    if (plain.size() != 12 || !hex) {
        return std::nullopt;
    }
    return plain;
}

// Cuts 4, 2 and 6 digits, so 12 digits become 14 characters, the bond row's listingKept. With
// fewer than 6 characters substr throws, so pass only what plainAddress gave.
std::wstring dashedAddress(const std::wstring& plain) {
    return plain.substr(0, 4) + L"-" + plain.substr(4, 2) + L"-" + plain.substr(6);
}

// Setting a key again changes nothing, so keys stand once each, in the order they were first set.
// Filling `values` is left to the caller.
void Target::set(Key key) {
    if (!has(key)) {
        keys.push_back(key);
    }
}

bool Target::has(Key key) const {
    return std::find(keys.begin(), keys.end(), key) != keys.end();
}
