// COM names as every system writes them.
#include "platform/device_map.h"

#include <algorithm>
#include <cctype>

namespace device_map {

std::optional<int> comNumber(std::string_view name) {
    constexpr std::string_view devicePrefix = "\\\\.\\";
    if (name.substr(0, devicePrefix.size()) == devicePrefix) {
        name.remove_prefix(devicePrefix.size());
    }
    // "COM" plus one to three digits, which also keeps std::stoi() below from overflowing.
    if (name.size() < 4 || name.size() > 6) {
        return std::nullopt;
    }
    for (int i = 0; i < 3; ++i) {
        if (std::toupper(static_cast<unsigned char>(name[i])) != "COM"[i]) {
            return std::nullopt;
        }
    }
    const std::string_view digits = name.substr(3);
    // Without leading zeros each number has one spelling of its digits: "COM0" and "COM01" are
    // refused.
    if (digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    const int n = std::stoi(std::string(digits));
    // Three digits can still be too many: COM255 passes, COM256 gives nothing.
    return n <= kMaxComNumber ? std::optional<int>(n) : std::nullopt;
}

} // namespace device_map
