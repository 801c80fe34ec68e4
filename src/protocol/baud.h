#pragma once
// The baud list shared by every baud combo and by the modem's "ATL" codes, and the fallback
// rates of the modem probe.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

struct BaudEntry {
    uint32_t rate;
    char code; // argument of "ATL%c"
};

inline constexpr std::array<BaudEntry, 11> kBaudList{{
    {1200, '*'},
    {2400, '#'},
    {4800, '0'},
    {9600, '1'},
    {19200, '2'},
    {38400, '3'},
    {57600, '4'},
    {115200, '5'},
    {230400, '6'},
    {460800, '7'},
    {921600, '8'},
}};

inline constexpr uint8_t kDefaultBaudIndex = 7; // 115200

// Probe fallback speeds, fastest first. A modem found at kProbeRates[i] gives the probe result
// 8 - i, and result + 2 is the same speed's index in kBaudList.
inline constexpr std::array<uint32_t, 8> kProbeRates{921600, 460800, 230400, 115200,
                                                     57600,  38400,  19200,  9600};

constexpr int probeResultForRateIndex(int i) {
    return 8 - i;
}
constexpr int baudIndexForProbeResult(int result) {
    return (result + 2) % 11;
}

// Index of a baud code in kBaudList, or nothing for a character that is not a code.
std::optional<uint8_t> baudIndexOfCode(uint8_t code);
// Index of a rate in kBaudList, or nothing.
std::optional<uint8_t> baudIndexOfRate(uint32_t rate);
// The list's rates for people: "1200 2400 ... 921600".
std::string baudRatesText();
