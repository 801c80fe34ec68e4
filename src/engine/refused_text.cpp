/*
 * Looks for control characters in wide text and, on request, for commas, and reports the first
 * reason to refuse it.
 */
#include "engine/refused_text.h"

#include <algorithm>

bool isControlCharacter(wchar_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F);
}

bool hasControlCharacter(std::wstring_view text) {
    return std::any_of(text.begin(), text.end(), isControlCharacter);
}

TextRefusal refusalOf(std::wstring_view text, bool commaRefused) {
    if (hasControlCharacter(text)) {
        return TextRefusal::ControlCharacter;
    }
    // "a,b" gives Comma with commaRefused set, otherwise None.
    if (commaRefused && text.find(L',') != std::wstring_view::npos) {
        return TextRefusal::Comma;
    }
    return TextRefusal::None;
}
