#pragma once
// Conversions between the tool's wide texts and the 8-bit bytes of the serial line.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

std::string toUtf8(std::wstring_view text);

// Decodes UTF-8; a byte that does not start a valid sequence is taken as Latin-1, so no byte
// from a modem is ever lost or replaced.
std::wstring fromBytes(const uint8_t* bytes, size_t count);
std::wstring fromBytes(std::string_view bytes);

// The length of the UTF-8 sequence bytes start with (1 for ASCII), its character in value; 0
// when they start with a byte that is not valid UTF-8 there, or are empty.
size_t utf8Sequence(std::string_view bytes, uint32_t& value);
bool isUtf8(std::string_view bytes);
