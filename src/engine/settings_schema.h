#pragma once
// The modem's settings in one table: for every setting its field in the record, its keys in a
// settings file, its name on the command line, its item in the modem's listing, the command that
// sets it and what its bytes mean. Whatever reads, writes, compares or sends a setting looks it
// up here rather than keeping a list of its own.

#include "protocol/modem_settings.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The settings a walk entry can send.
enum class Field : uint8_t {
    Echo,
    Bond,
    Sleep,
    Name,
    PinCode,
    Escape,
    Flow,
    Discoverable,
    Role,
    AutoConnect,
    ResultCodes,
    Baud,
    StopBits,
    Parity,
    Nothing, // keeps a place in the order: costs a pass, sends nothing
};

// The settings as a script names them ("name", "baud", "echo" ...).
enum class Key {
    Name,
    Pin,
    Bond,
    Role,
    Baud,
    Parity,
    StopBits,
    Echo,
    ResultCodes,
    Discoverable,
    AutoConnect,
    Escape,
    Sleep,
    FlowControl,
};

inline constexpr size_t kMaxName = 31;
inline constexpr size_t kMaxPin = 8;

enum class SettingKind : uint8_t {
    Text,   // name, PIN code: comma-ended listing items of limited length
    Bond,   // an address: listed and compared with dashes, sent without
    Baud,   // the baud code, with its index in the baud list beside it
    Choice, // a byte named by words (role, parity, stop bits)
    Switch, // a byte that is on or off
};

// One key of a settings file (".vtl").
struct FileKey {
    const wchar_t* section = nullptr;
    const wchar_t* name = nullptr;
    uint8_t place = 0; // position among the keys of a newly written file
    uint8_t ModemSettings::*byte = nullptr;
    std::wstring ModemSettings::*text = nullptr;
    int byteMissing = 0; // what a missing key reads as
    const wchar_t* textMissing = nullptr;
};

struct SettingRow {
    Key key;
    Field field;
    SettingKind kind;
    const char* cliName;
    char letter;                    // the listing's item "AT<letter>=..."
    bool letterNeedsEquals = false; // echo and auto-connect count only as "ATE=" / "ATO="
    uint8_t ModemSettings::*byte = nullptr;
    uint8_t ModemSettings::*index = nullptr; // the baud list index that goes with the code
    std::wstring ModemSettings::*text = nullptr;
    std::wstring ModemSettings::*sentText = nullptr; // bond: compared dashed, sent plain
    std::wstring (*byteCommand)(uint8_t) = nullptr;
    std::wstring (*textCommand)(const std::wstring&) = nullptr;
    uint8_t on = 1;  // Switch: the byte for "on" (some settings are on at 0) ...
    uint8_t off = 0; // ... and for "off"; when off is 0 any other byte reads as on
    std::array<const char*, 3> words{}; // Choice: the words of bytes 0, 1, 2
    bool wordsAreNumbers = false;       // shown as numbers in JSON
    bool line = false; // the modem's serial line follows it: sent last, the port must follow
    size_t maxText = 0;
    bool commaRefused = false;
    uint32_t listingSearch = 0; // Text: characters searched for the item's comma ...
    uint32_t listingKept = 0;   // ... and kept of them (Bond: the address's length)
    std::array<FileKey, 2> file{};
};

// Every setting, in the order the command line lists them.
std::span<const SettingRow> settingRows();
const SettingRow& rowOf(Key key);
// The row an entry sends, or nothing for Field::Nothing.
const SettingRow* rowOf(Field field);
// The row listed under `letter`, or nothing.
const SettingRow* rowOfLetter(char letter);
Field fieldOf(Key key);

// The settings file's keys in the order of writing, the modem's own address among them.
std::span<const FileKey> fileKeys();

// Every key, in the order the listing and the JSON show them.
const std::vector<Key>& allKeys();
const char* keyName(Key key);
std::optional<Key> keyOf(std::string_view name);
// Line settings: sent last, and the line must follow them.
bool isLineKey(Key key);

bool switchIsOn(const SettingRow& row, const ModemSettings& s);
void setSwitch(const SettingRow& row, ModemSettings& s, bool on);
// The word a Choice's byte stands for (bytes without a word read as the first).
const char* wordOf(const SettingRow& row, const ModemSettings& s);
// The largest byte a Switch or Choice takes.
uint8_t highestByte(const SettingRow& row);
// Copies the row's fields (and the ones that go with them) from `from` into `to`.
void copySetting(const SettingRow& row, ModemSettings& to, const ModemSettings& from);

// Checks a name or PIN code the modem is to take; the text says what is accepted.
std::optional<std::string> checkText(Key key, const std::wstring& text);
// The 12 hexadecimal digits of a bond address with or without dashes, upper case, or nothing.
std::optional<std::wstring> plainAddress(const std::wstring& address);
// "0012-34-56789A" from the 12 digits plainAddress() gives.
std::wstring dashedAddress(const std::wstring& plain);

// What a command wants: the values of `keys`, held in `values`.
struct Target {
    ModemSettings values;
    std::vector<Key> keys;
    void set(Key key);
    bool has(Key key) const;
};
