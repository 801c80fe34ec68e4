/*
 * Searches kBaudList from the front by code or by rate and returns the position, or nullopt when
 * no entry matches; also joins the rates into one text.
 */
#include "protocol/baud.h"

std::optional<uint8_t> baudIndexOfCode(uint8_t code) {
    for (uint8_t i = 0; i < kBaudList.size(); ++i) {
        // Plain char may be signed, so both sides are compared as bytes.
        if (static_cast<uint8_t>(kBaudList[i].code) == code) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<uint8_t> baudIndexOfRate(uint32_t rate) {
    for (uint8_t i = 0; i < kBaudList.size(); ++i) {
        if (kBaudList[i].rate == rate) {
            return i;
        }
    }
    return std::nullopt;
}

std::string baudRatesText() {
    std::string text;
    for (const BaudEntry& e : kBaudList) {
        text += (text.empty() ? "" : " ") + std::to_string(e.rate);
    }
    return text;
}
