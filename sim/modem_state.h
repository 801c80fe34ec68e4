#pragma once
// What a simulated modem keeps in its memory, and the settings commands that change it.

#include "sim/sim_types.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sim {

inline constexpr std::string_view kNoBond = "0000-00-000000";
inline constexpr size_t kMaxNameBytes = 31;
inline constexpr size_t kMaxPinBytes = 16;

// Single-letter settings are named after their command and hold the command's value, as the
// tool's settings record does.
struct ModemState {
    std::string address = "0000-00-000000"; // own address; the modem's identity, not a setting
    std::string name = "VANTORELL";
    std::string pinCode = "5827";
    std::string bondAddress{kNoBond}; // with dashes, as listed
    uint8_t atC = 1;                  // flow control on
    uint8_t atE = 1;                  // echo on
    uint8_t atG = 0;                  // sleep: the ATG= value, 0 off
    uint8_t atH = 1;                  // discoverable
    uint8_t atK = 0;                  // one stop bit
    char atL = '5';                   // 115200 bit/s
    uint8_t atM = 0;                  // no parity
    uint8_t atO = 0;                  // auto-connect on (1 is off)
    uint8_t atQ = 1;                  // result codes off
    uint8_t atR = 1;                  // slave
    uint8_t atX = 0;                  // escape off

    bool operator==(const ModemState&) const = default;
};

// The modem's rate table: baud code of "ATL" to bit/s.
std::optional<uint32_t> rateOfBaudCode(char code);

// The line settings the modem's own serial port uses.
LineSettings modemLine(const ModemState& state);

bool isBonded(const ModemState& state);

// Applies one settings command, given without its "AT" prefix ("E0", "N=Kitchen", ...).
// Returns false, leaving the state as it was, when the text is not a settings command or its
// argument is malformed.
bool applySetting(ModemState& state, std::string_view body);

// "0012-34-56789A" from 12 hexadecimal digits (upper-cased), or nothing.
std::optional<std::string> dashedAddress(std::string_view plain);

} // namespace sim
