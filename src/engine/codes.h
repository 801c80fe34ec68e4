#pragma once
// Names for the setting bytes whose values form a closed set. The record keeps the bytes as the
// modem listed them (a listing may hold any byte); these name the values the tool sets and
// tests for.

#include "protocol/modem_settings.h"

#include <cstdint>

enum class Parity : uint8_t { None = 0, Odd = 1, Even = 2 };
enum class StopBits : uint8_t { One = 0, Two = 1 };
enum class Role : uint8_t { Master = 0, Slave = 1 };
enum class AutoConnect : uint8_t { On = 0, Off = 1 };
enum class ResultCodes : uint8_t { Sent = 0, Quiet = 1 };
enum class Discoverable : uint8_t { No = 0, Yes = 1 };

// The byte a record holds for a value.
template <class Code>
constexpr uint8_t byteOf(Code code) {
    return static_cast<uint8_t>(code);
}

// Whether a record's byte holds the value.
template <class Code>
constexpr bool holds(uint8_t byte, Code code) {
    return byte == byteOf(code);
}

inline bool isSlave(const ModemSettings& s) {
    return holds(s.atR, Role::Slave);
}
inline bool isQuiet(const ModemSettings& s) {
    return holds(s.atQ, ResultCodes::Quiet);
}
inline bool echoes(const ModemSettings& s) {
    return s.atE == 1;
}
