/*
 * Applies the body of a settings command to a modem's stored state and translates that state into
 * line settings. The first letter picks one helper, which checks the whole argument before it
 * writes its one field, so a refused command changes nothing. The rate table serves both sides: it
 * validates a new baud code and later turns the stored code into bit/s.
 */
#include "sim/modem_state.h"

#include <array>
#include <cctype>
#include <charconv>
#include <utility>

namespace sim {
namespace {

constexpr std::array<std::pair<char, uint32_t>, 11> kRates{{
    {'*', 1200},
    {'#', 2400},
    {'0', 4800},
    {'1', 9600},
    {'2', 19200},
    {'3', 38400},
    {'4', 57600},
    {'5', 115200},
    {'6', 230400},
    {'7', 460800},
    {'8', 921600},
}};

constexpr size_t kPlainAddressDigits = 12;
constexpr unsigned kMaxSleepValue = 255;

// A single digit argument between 0 and `highest`.
std::optional<uint8_t> digitArgument(std::string_view argument, char highest) {
    if (argument.size() != 1 || argument[0] < '0' || argument[0] > highest) {
        return std::nullopt;
    }
    return static_cast<uint8_t>(argument[0] - '0');
}

// Names and PIN codes are listed up to a comma, so the modem takes neither commas nor control
// characters in them.
bool isListableText(std::string_view text, size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes) {
        return false;
    }
    // Bytes from 0x80 up pass, so UTF-8 names are taken; compared as plain signed char they would
    // be negative and fall under 0x20.
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == ',') {
            return false;
        }
    }
    return true;
}

bool setDigit(uint8_t& field, std::string_view argument, char highest) {
    const auto value = digitArgument(argument, highest);
    if (!value) {
        return false;
    }
    field = *value;
    return true;
}

bool setSleep(ModemState& state, std::string_view argument) {
    if (argument.empty() || argument[0] != '=') {
        return false;
    }
    argument.remove_prefix(1);
    unsigned value = 0;
    const auto* end = argument.data() + argument.size();
    // from_chars skips no blanks and stops at the first non-digit, so "=12a" leaves ptr short of
    // end and is refused. "=256" parses whole but exceeds the limit.
    const auto result = std::from_chars(argument.data(), end, value);
    if (argument.empty() || result.ec != std::errc() || result.ptr != end ||
        value > kMaxSleepValue) {
        return false;
    }
    state.atG = static_cast<uint8_t>(value);
    return true;
}

// The limit counts bytes after the '=', not characters, and the text is stored in the case it came
// in.
bool setText(std::string& field, std::string_view argument, size_t maxBytes) {
    if (argument.empty() || argument[0] != '=' || !isListableText(argument.substr(1), maxBytes)) {
        return false;
    }
    field = std::string(argument.substr(1));
    return true;
}

// Twelve zeros are a valid argument: they become 0000-00-000000, which equals kNoBond, so isBonded
// then reports no bond.
bool setBond(ModemState& state, std::string_view argument) {
    if (argument.empty() || argument[0] != '=') {
        return false;
    }
    auto dashed = dashedAddress(argument.substr(1));
    if (!dashed) {
        return false;
    }
    state.bondAddress = std::move(*dashed);
    return true;
}

// The code itself is stored, not its rate. A code absent from kRates is refused, so modemLine can
// convert whatever this has stored.
bool setBaudCode(ModemState& state, std::string_view argument) {
    if (argument.size() != 1 || !rateOfBaudCode(argument[0])) {
        return false;
    }
    state.atL = argument[0];
    return true;
}

} // namespace

std::optional<uint32_t> rateOfBaudCode(char code) {
    for (const auto& [c, rate] : kRates) {
        if (c == code) {
            return rate;
        }
    }
    return std::nullopt;
}

LineSettings modemLine(const ModemState& state) {
    LineSettings line;
    // 0 stands for a code without a rate, which setBaudCode never stores but a state filled in
    // directly could hold.
    line.baud = rateOfBaudCode(state.atL).value_or(0);
    line.stopBits = state.atK == 0 ? 1 : 2;
    line.parity = state.atM;
    return line;
}

bool isBonded(const ModemState& state) {
    return state.bondAddress != kNoBond;
}

std::optional<std::string> dashedAddress(std::string_view plain) {
    if (plain.size() != kPlainAddressDigits) {
        return std::nullopt;
    }
    std::string dashed;
    for (size_t i = 0; i < plain.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(plain[i]))) {
            return std::nullopt;
        }
        // A dash goes in before digits 4 and 6, counted from 0: 00123456789a becomes
        // 0012-34-56789A.
        if (i == 4 || i == 6) {
            dashed += '-';
        }
        dashed += static_cast<char>(std::toupper(static_cast<unsigned char>(plain[i])));
    }
    return dashed;
}

bool applySetting(ModemState& state, std::string_view body) {
    if (body.empty()) {
        return false;
    }
    // Only the letter is upper-cased, so "e0" acts as "E0" while the argument, such as a name,
    // reaches its helper untouched.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(body[0])));
    const std::string_view argument = body.substr(1);
    switch (letter) {
    case 'C': return setDigit(state.atC, argument, '1');
    case 'D': return setBond(state, argument);
    case 'E': return setDigit(state.atE, argument, '1');
    case 'G': return setSleep(state, argument);
    case 'H': return setDigit(state.atH, argument, '1');
    case 'K': return setDigit(state.atK, argument, '1');
    case 'L': return setBaudCode(state, argument);
    case 'M': return setDigit(state.atM, argument, '2');
    case 'N': return setText(state.name, argument, kMaxNameBytes);
    case 'O': return setDigit(state.atO, argument, '1');
    case 'P': return setText(state.pinCode, argument, kMaxPinBytes);
    case 'Q': return setDigit(state.atQ, argument, '1');
    case 'R': return setDigit(state.atR, argument, '1');
    case 'X': return setDigit(state.atX, argument, '1');
    default: return false;
    }
}

} // namespace sim
