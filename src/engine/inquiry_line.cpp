#include "engine/inquiry_line.h"

namespace inquiry {
namespace {

constexpr size_t kShortestWithAddress = 21;
// From the flag back to the address's first character, and the address's length with dashes.
constexpr size_t kFlagToAddressStart = 15;
constexpr size_t kDashedLength = 14;
// Offsets of the dashes in "0000-00-000000".
constexpr size_t kFirstDash = 4;
constexpr size_t kSecondDash = 7;

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

} // namespace

std::wstring addressOfLine(std::string_view line) {
    if (line.size() < kShortestWithAddress) {
        return {};
    }
    size_t flag = line.find_last_of("SN");
    if (flag == std::string_view::npos || flag < kFlagToAddressStart) {
        return {};
    }
    const std::string_view dashed = line.substr(flag - kFlagToAddressStart, kDashedLength);
    std::wstring plain;
    for (size_t i = 0; i < dashed.size(); ++i) {
        if (i == kFirstDash || i == kSecondDash) {
            continue;
        }
        if (!isHexDigit(dashed[i])) {
            return {};
        }
        plain += static_cast<wchar_t>(dashed[i]);
    }
    return plain;
}

int deviceNumberOfRow(std::wstring_view row) {
    const auto isDigit = [](wchar_t c) {
        return c >= L'0' && c <= L'9';
    };
    if (row.empty() || !isDigit(row[0])) {
        return 0;
    }
    if (row.size() > 1 && isDigit(row[1])) {
        return 0; // 10 and above: there is no entry for them
    }
    const int number = row[0] - L'0';
    return number >= 1 && number <= kMaxDevices ? number : 0;
}

} // namespace inquiry
