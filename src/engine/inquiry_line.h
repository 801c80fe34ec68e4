#pragma once
// Reading the modem's search output. A result line looks like "1: Kitchen 0012-6F-00A1B2,S":
// it begins with the device's number and ends with its address, one separator and a flag
// ('S' or 'N'). Both readers work on what the modem sent; nothing here trusts it.

#include <string>
#include <string_view>

namespace inquiry {

// Results the page can choose from; further lines are listed but not choosable.
inline constexpr int kMaxDevices = 8;

// The 12 hexadecimal digits of the address in a result line, without its dashes: the 14
// characters ending two before the line's last 'S' or 'N'. Empty when the line is 20 bytes or
// shorter, has no flag, holds too little before it, or has anything but hexadecimal digits
// where the digits belong (the text goes into a command, so nothing else may pass).
std::wstring addressOfLine(std::string_view line);

// The device number a list row names: its leading number when that is 1 to kMaxDevices, else 0.
// "10: ..." names no device (not device 1).
int deviceNumberOfRow(std::wstring_view row);

} // namespace inquiry
