#include "cli/profile_input.h"

#include "platform/profile.h"
#include "platform/profile_file.h"
#include "protocol/baud.h"
#include "protocol/text.h"

#include <array>
#include <charconv>
#include <filesystem>

namespace {

const wchar_t* const kInformation = L"INFORMATION";
const wchar_t* const kPort = L"PORT";
const wchar_t* const kModem = L"MODEM SETTING";

// The switches of the file hold the modem's own bytes (0/1), whatever they mean.
struct ByteKey {
    const wchar_t* section;
    const wchar_t* name;
    Key key;
    uint8_t ModemSettings::*field;
    uint8_t highest;
};

const std::array<ByteKey, 10> kByteKeys{{
    {kPort, L"STOP BIT", Key::StopBits, &ModemSettings::atK, 1},
    {kPort, L"PARITY", Key::Parity, &ModemSettings::atM, 2},
    {kModem, L"ATC", Key::FlowControl, &ModemSettings::atC, 1},
    {kModem, L"ATE", Key::Echo, &ModemSettings::atE, 1},
    {kModem, L"ATG", Key::Sleep, &ModemSettings::atG, 1},
    {kModem, L"ATH", Key::Discoverable, &ModemSettings::atH, 1},
    {kModem, L"ATO", Key::AutoConnect, &ModemSettings::atO, 1},
    {kModem, L"ATQ", Key::ResultCodes, &ModemSettings::atQ, 1},
    {kModem, L"ATR", Key::Role, &ModemSettings::atR, 1},
    {kModem, L"ATX", Key::Escape, &ModemSettings::atX, 1},
}};

struct TextKey {
    const wchar_t* name;
    Key key;
};

const std::array<TextKey, 3> kTextKeys{{
    {L"DEVICE NAME", Key::Name},
    {L"DEVICE PIN CODE", Key::Pin},
    {L"DEVICE REMOTE BOND ADDRESS", Key::Bond},
}};

class Reader {
public:
    Reader(std::string path, const profile::Document& file) : path_(std::move(path)), file_(file) {}

    // The value of a key, or nothing when it is missing.
    std::optional<std::wstring> value(const wchar_t* section, const wchar_t* key) const {
        return file_.value(section, key);
    }
    std::optional<uint32_t> number(const std::wstring& text) const {
        const std::string bytes = toUtf8(text);
        uint32_t n = 0;
        const auto r = std::from_chars(bytes.data(), bytes.data() + bytes.size(), n);
        if (bytes.empty() || r.ec != std::errc() || r.ptr != bytes.data() + bytes.size()) {
            return std::nullopt;
        }
        return n;
    }
    ProfileError error(const wchar_t* section, const wchar_t* key, const std::wstring& value,
                       const std::string& wanted) const {
        return {path_ + ": [" + toUtf8(section) + "] " + toUtf8(key) + "=" + toUtf8(value) +
                ": not " + wanted};
    }

private:
    std::string path_;
    const profile::Document& file_;
};

std::optional<ProfileError> readBaud(const Reader& r, Target& t) {
    const auto index = r.value(kPort, L"BAUD RATE");
    const auto code = r.value(kPort, L"BAUD RATE CHR");
    std::optional<uint8_t> byIndex;
    std::optional<uint8_t> byCode;
    if (index) {
        const auto n = r.number(*index);
        if (!n || *n >= kBaudList.size()) {
            return r.error(kPort, L"BAUD RATE", *index, "an index 0 to 10 of the baud list");
        }
        byIndex = static_cast<uint8_t>(*n);
    }
    if (code) {
        const auto n = r.number(*code);
        byCode = n && *n < 256 ? baudIndexOfCode(static_cast<uint8_t>(*n)) : std::nullopt;
        if (!byCode) {
            return r.error(kPort, L"BAUD RATE CHR", *code,
                           "a baud code in decimal (53 for 115200)");
        }
    }
    if (byIndex && byCode && *byIndex != *byCode) {
        return r.error(kPort, L"BAUD RATE CHR", *code,
                       "the speed BAUD RATE=" + toUtf8(*index) + " names (" +
                           std::to_string(kBaudList[*byIndex].rate) + " against " +
                           std::to_string(kBaudList[*byCode].rate) + ")");
    }
    if (const auto chosen = byIndex ? byIndex : byCode) {
        t.values.baudIndex = *chosen;
        t.values.atL = static_cast<uint8_t>(kBaudList[*chosen].code);
        t.set(Key::Baud);
    }
    return std::nullopt;
}

} // namespace

std::variant<Target, ProfileError> readProfile(const std::string& path) {
    std::error_code ec;
    // UTF-8, as the arguments are; a narrow path would be read in the ANSI code page on Windows.
    if (!std::filesystem::is_regular_file(profile::nativePath(fromBytes(path)), ec)) {
        return ProfileError{path + ": no such profile file"};
    }
    const profile::Document file = profile::Document::load(fromBytes(path));
    if (!file.ok()) {
        return ProfileError{path + ": cannot be read (permissions?)"};
    }
    const Reader r(path, file);
    Target t;
    // DEVICE ADDRESS is the modem's own: never written, so not read either.
    for (const TextKey& k : kTextKeys) {
        const auto v = r.value(kInformation, k.name);
        if (!v) {
            continue;
        }
        if (k.key == Key::Bond) {
            const auto plain = plainAddress(*v);
            if (!plain) {
                return r.error(kInformation, k.name, *v, "12 hexadecimal digits");
            }
        } else if (auto why = checkText(k.key, *v)) {
            return r.error(kInformation, k.name, *v, *why);
        }
        setValue(t, k.key, toUtf8(*v));
    }
    if (auto e = readBaud(r, t)) {
        return *e;
    }
    for (const ByteKey& k : kByteKeys) {
        const auto v = r.value(k.section, k.name);
        if (!v) {
            continue;
        }
        const auto n = r.number(*v);
        if (!n || *n > k.highest) {
            return r.error(k.section, k.name, *v, "a number 0 to " + std::to_string(k.highest));
        }
        t.values.*k.field = static_cast<uint8_t>(*n);
        t.set(k.key);
    }
    return t;
}
