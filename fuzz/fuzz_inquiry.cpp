// Search output lines, whatever a modem or a neighbour names itself: the address taken from a
// line goes into a command, so nothing but hexadecimal digits may come out.
#include "engine/inquiry_line.h"

#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const std::wstring address = inquiry::addressOfLine(line);
    if (!address.empty() && address.size() != 12) {
        std::abort();
    }
    for (wchar_t c : address) {
        if (std::iswxdigit(static_cast<wint_t>(c)) == 0) {
            std::abort();
        }
    }
    std::wstring row(line.begin(), line.end());
    const int number = inquiry::deviceNumberOfRow(row);
    if (number < 0 || number > inquiry::kMaxDevices) {
        std::abort();
    }
    return 0;
}
