/*
 * Builds the modem's reply texts from the state and values passed in; it sends nothing and keeps
 * nothing between calls. The settings in the listing go through one helper, which gives them the
 * same shape and line end, while the header, address and search lines are put together directly.
 */
#include "sim/replies.h"

namespace sim {
namespace {

// item('S', "1", "link up") gives "ATS=1, link up" and the line end.
std::string item(char letter, std::string_view value, std::string_view note) {
    std::string line = "AT";
    line += letter;
    line += '=';
    line += value;
    line += ", ";
    line += note;
    line += kLineEnd;
    return line;
}

// Yields exactly one character, the last decimal digit: 1 gives "1", 12 would give "2".
std::string digit(unsigned value) {
    return std::string(1, static_cast<char>('0' + value % 10));
}

// Values other than 1 and 2 read as no parity.
const char* parityNote(uint8_t atM) {
    switch (atM) {
    case 1: return "odd parity";
    case 2: return "even parity";
    default: return "no parity";
    }
}

} // namespace

std::vector<std::string> settingsListing(const ModemState& state, bool linked) {
    // A code without a known rate is listed as "0 bit/s" rather than failing the whole listing.
    const uint32_t rate = rateOfBaudCode(state.atL).value_or(0);
    // Any non-zero value is listed as 1, unlike the settings shown through digit().
    const bool sleeping = state.atG != 0;
    // Descriptions are lower case, so nothing in them reads as an "AT" item.
    return {
        std::string("Vantorell Bluetooth Serial Modem") += kLineEnd,
        "Firmware 2.1, address " + state.address + std::string(kLineEnd),
        item('C', digit(state.atC), state.atC != 0 ? "flow control on" : "flow control off"),
        item('D', state.bondAddress, isBonded(state) ? "bonded device" : "no bond"),
        item('E', digit(state.atE), state.atE != 0 ? "echo on" : "echo off"),
        item('G', sleeping ? "1" : "0", sleeping ? "sleep on" : "sleep off"),
        item('H', digit(state.atH), state.atH != 0 ? "discoverable" : "hidden"),
        item('K', digit(state.atK), state.atK == 0 ? "one stop bit" : "two stop bits"),
        item('L', std::string(1, state.atL), std::to_string(rate) + " bit/s"),
        item('M', digit(state.atM), parityNote(state.atM)),
        item('N', state.name, "device name"),
        item('O', digit(state.atO), state.atO == 0 ? "auto-connect on" : "auto-connect off"),
        item('P', state.pinCode, "pin code"),
        item('Q', digit(state.atQ), state.atQ == 0 ? "result codes on" : "result codes off"),
        item('R', digit(state.atR), state.atR == 0 ? "master" : "slave"),
        item('S', linked ? "1" : "0", linked ? "link up" : "no link"),
        item('X', digit(state.atX), state.atX != 0 ? "escape on" : "escape off"),
        std::string("Ready.") += kLineEnd,
    };
}

std::string addressLine(const ModemState& state) {
    return state.address + std::string(kLineEnd);
}

// Number 1, name "Lab" and address "0012" with a serial link give "1: Lab 0012,S".
std::string inquiryLine(int number, std::string_view name, std::string_view address,
                        bool acceptsLink) {
    std::string line = std::to_string(number) + ": ";
    // Without a name its blank is left out as well, giving "1: 0012,S".
    if (!name.empty()) {
        line += name;
        line += ' ';
    }
    line += address;
    line += ',';
    line += acceptsLink ? 'S' : 'N';
    line += kLineEnd;
    return line;
}

} // namespace sim
