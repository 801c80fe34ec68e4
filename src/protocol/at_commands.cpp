/*
 * Joins a command's prefix and a setting's value into one text. Names, PINs and addresses are
 * appended unchanged, so they must arrive in the form the modem is to receive.
 */
#include "protocol/at_commands.h"

namespace at {
namespace {

// to_wstring takes the byte as an int, so 5 goes out as the digit 5 and not as the character with
// code 5.
std::wstring withNumber(const wchar_t* prefix, uint8_t value) {
    return prefix + std::to_wstring(value);
}

} // namespace

std::wstring flowControl(uint8_t atC) {
    return withNumber(L"ATC", atC);
}
std::wstring bondAddress(const std::wstring& plain) {
    return L"ATD=" + plain;
}
std::wstring echo(uint8_t atE) {
    return withNumber(L"ATE", atE);
}
std::wstring sleepMode(uint8_t atG) {
    return atG == 0 ? L"ATG=0" : L"ATG=60";
}
std::wstring discoverable(uint8_t atH) {
    return withNumber(L"ATH", atH);
}
std::wstring stopBits(uint8_t atK) {
    return atK == 0 ? L"ATK0" : L"ATK1";
}
// The code is a character, not a number: '5' gives ATL5, where withNumber would give ATL53.
std::wstring baudCode(uint8_t atL) {
    // The code is a byte; widen it as Latin-1 so a stray value still round-trips.
    return std::wstring(L"ATL") + static_cast<wchar_t>(atL);
}
std::wstring parity(uint8_t atM) {
    return withNumber(L"ATM", atM);
}
std::wstring name(const std::wstring& name) {
    return L"ATN=" + name;
}
std::wstring autoConnect(uint8_t atO) {
    return withNumber(L"ATO", atO);
}
std::wstring pinCode(const std::wstring& pin) {
    return L"ATP=" + pin;
}
// The sense is inverted: a value other than 0 switches the codes off, as kResultCodesOff does.
std::wstring resultCodes(uint8_t atQ) {
    return atQ != 0 ? L"ATQ1" : L"ATQ0";
}
std::wstring role(uint8_t atR) {
    return withNumber(L"ATR", atR);
}
std::wstring escapeMode(uint8_t atX) {
    return withNumber(L"ATX", atX);
}

} // namespace at
