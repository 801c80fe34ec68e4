#include "pages/settings/settings_file.h"

#include "platform/profile.h"

#include <array>
#include <cstdint>

namespace {

const wchar_t* const kInformation = L"INFORMATION";
const wchar_t* const kPort = L"PORT";
const wchar_t* const kModem = L"MODEM SETTING";

// The files were read into a buffer of 50 wide characters, terminator included.
constexpr size_t kTextKept = 49;

struct TextKey {
    const wchar_t* section;
    const wchar_t* key;
    std::wstring ModemSettings::*field;
    const wchar_t* missing;
};

struct NumberKey {
    const wchar_t* section;
    const wchar_t* key;
    uint8_t ModemSettings::*field;
    uint8_t missing;
};

// In the order of writing, which places the keys of a new file. The defaults of a missing bond
// address (no dashes) and role (master) are not the factory values; they stay as they are so
// that existing files load as they always have.
const std::array<TextKey, 4> kTextKeys{{
    {kInformation, L"DEVICE NAME", &ModemSettings::name, L"VANTORELL"},
    {kInformation, L"DEVICE ADDRESS", &ModemSettings::address, L"0000-00-000000"},
    {kInformation, L"DEVICE PIN CODE", &ModemSettings::pinCode, L"5827"},
    {kInformation, L"DEVICE REMOTE BOND ADDRESS", &ModemSettings::bondAddress, L"000000000000"},
}};

const std::array<NumberKey, 12> kNumberKeys{{
    {kPort, L"BAUD RATE", &ModemSettings::baudIndex, 7},
    {kPort, L"BAUD RATE CHR", &ModemSettings::atL, '5'},
    {kPort, L"STOP BIT", &ModemSettings::atK, 0},
    {kPort, L"PARITY", &ModemSettings::atM, 0},
    {kModem, L"ATC", &ModemSettings::atC, 1},
    {kModem, L"ATE", &ModemSettings::atE, 1},
    {kModem, L"ATG", &ModemSettings::atG, 0},
    {kModem, L"ATH", &ModemSettings::atH, 1},
    {kModem, L"ATO", &ModemSettings::atO, 0},
    {kModem, L"ATQ", &ModemSettings::atQ, 1},
    {kModem, L"ATR", &ModemSettings::atR, 0},
    {kModem, L"ATX", &ModemSettings::atX, 0},
}};

} // namespace

bool writeSettingsFile(const std::wstring& path, const ModemSettings& settings) {
    profile::Document file = profile::Document::load(path);
    for (const TextKey& k : kTextKeys) {
        if (!file.set(k.section, k.key, settings.*k.field)) {
            return false;
        }
    }
    for (const NumberKey& k : kNumberKeys) {
        if (!file.set(k.section, k.key, std::to_wstring(settings.*k.field))) {
            return false;
        }
    }
    return file.save(path);
}

void readSettingsFile(const std::wstring& path, ModemSettings& settings) {
    const profile::Document file = profile::Document::load(path);
    for (const TextKey& k : kTextKeys) {
        settings.*k.field = file.value(k.section, k.key).value_or(k.missing).substr(0, kTextKept);
    }
    for (const NumberKey& k : kNumberKeys) {
        settings.*k.field = static_cast<uint8_t>(file.number(k.section, k.key, k.missing));
    }
}
