#pragma once
// Characters a text setting must never carry to the modem. A control character (a pasted line
// break above all) would end the command early and send the rest as a command of its own; the
// listing ends its name and PIN items at a comma, so a name or PIN holding one could never be
// read back. The window, the command line and the walks all refuse by this one rule.

#include <string_view>

// C0 controls, DEL and the C1 controls.
bool isControlCharacter(wchar_t c);
bool hasControlCharacter(std::wstring_view text);

enum class TextRefusal { None, ControlCharacter, Comma };

// Why the text may not be sent; a control character is named before a comma.
TextRefusal refusalOf(std::wstring_view text, bool commaRefused);
