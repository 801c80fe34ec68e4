/*
 * Copies whole settings records and strips dashes from addresses, working on a copy so the
 * caller's text stays unchanged.
 */
#include "protocol/modem_settings.h"

#include <algorithm>

void copySettings(ModemSettings& destination, const ModemSettings& source) {
    destination = source;
}

std::wstring withoutDashes(const std::wstring& address) {
    std::wstring plain = address;
    plain.erase(std::remove(plain.begin(), plain.end(), L'-'), plain.end());
    return plain;
}
