// Settings files, whatever is in them: every key of the file read as text and as a number.
#include "platform/profile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const profile::Document document =
        profile::Document::parse(std::string(reinterpret_cast<const char*>(data), size));
    static const wchar_t* const kKeys[][2] = {
        {L"INFORMATION", L"DEVICE NAME"}, {L"INFORMATION", L"PIN CODE"},
        {L"PORT", L"BAUD RATE"},          {L"PORT", L"PARITY"},
        {L"MODEM SETTING", L"ATC"},       {L"MODEM SETTING", L"BOND ADDRESS"},
    };
    for (const auto& key : kKeys) {
        (void)document.value(key[0], key[1]);
        (void)document.number(key[0], key[1], 7);
    }
    profile::Document copy = document;
    copy.set(L"INFORMATION", L"DEVICE NAME", L"Fuzz");
    return 0;
}
