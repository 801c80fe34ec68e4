#pragma once
// Names a user gave (files, ports, keys, values) come back in messages: shown so that they
// cannot move the cursor, clear the screen or split a message in two.

#include <string>
#include <string_view>

// The text with control characters as \x1b (C1 controls as \u009b) and bytes that are not
// UTF-8 as \xff; everything else, other scripts included, as it is.
std::string printable(std::string_view text);
