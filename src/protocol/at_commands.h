#pragma once
// The AT command texts the tool sends. Fixed commands are byte strings; commands built from
// settings are wide texts, sent after conversion to UTF-8. The line terminator is added by
// the sender.

#include <cstdint>
#include <string>
#include <string_view>

namespace at {

inline constexpr std::string_view kAttention = "AT";
inline constexpr std::string_view kListSettings = "ATI1";
inline constexpr std::string_view kOwnAddress = "ATB?";
inline constexpr std::string_view kInquiry = "ATF?";
inline constexpr std::string_view kResultCodesOn = "ATQ0";
inline constexpr std::string_view kResultCodesOff = "ATQ1";

std::wstring flowControl(uint8_t atC);               // "ATC%d"
std::wstring bondAddress(const std::wstring& plain); // "ATD=%s"
std::wstring echo(uint8_t atE);                      // "ATE%d"
std::wstring sleepMode(uint8_t atG);                 // "ATG=0" for 0, else "ATG=60"
std::wstring discoverable(uint8_t atH);              // "ATH%d"
std::wstring stopBits(uint8_t atK);                  // "ATK0" for 0, else "ATK1"
std::wstring baudCode(uint8_t atL);                  // "ATL%c"
std::wstring parity(uint8_t atM);                    // "ATM%d"
std::wstring name(const std::wstring& name);         // "ATN=" + name
std::wstring autoConnect(uint8_t atO);               // "ATO%d"
std::wstring pinCode(const std::wstring& pin);       // "ATP=" + PIN
std::wstring resultCodes(uint8_t atQ);               // "ATQ1" when not 0, else "ATQ0"
std::wstring role(uint8_t atR);                      // "ATR%d"
std::wstring escapeMode(uint8_t atX);                // "ATX%d"

} // namespace at
