#pragma once
// The modem's replies read as plain text: its settings listing (the answer to "ATI1") and its
// address line (the answer to "ATB?"). Both read what they are given as the modem sent it: bytes
// past the end of the text read as 0, and a text value ends at the first 0 byte.

#include "protocol/modem_settings.h"

#include <cstddef>
#include <string>
#include <string_view>

// The pairing page's master side reads the "P" item with the limits of the "N" item.
enum class ListingVariant { Standard, MasterSide };

// Fills the fields whose items the listing holds; the others keep their values. Items are
// "AT", a letter, '=' and a value, found anywhere in the text before itemsEnd (the whole text by
// default); a value may run on beyond itemsEnd.
void parseListing(std::string_view text, ListingVariant variant, ModemSettings& record,
                  size_t itemsEnd = std::string_view::npos);

// A line without its line end.
std::string_view withoutLineEnd(std::string_view line);
// The line the text's last line feed completed (the text may hold several), without its end.
std::string_view lastLine(std::string_view text);

// The address at the start of the reply: up to the first carriage return, at most 20
// characters.
std::wstring parseAddress(std::string_view text);
