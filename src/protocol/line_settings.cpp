/*
 * Turns line settings into short texts; describeLine builds on describeFraming, and a parity code
 * other than 1 or 2 counts as none.
 */
#include "protocol/line_settings.h"

const char* parityName(uint8_t parity) {
    return parity == 1 ? "odd" : parity == 2 ? "even" : "none";
}

std::string describeFraming(const LineSettings& line) {
    const char parity = line.parity == 1 ? 'O' : line.parity == 2 ? 'E' : 'N';
    return std::to_string(line.dataBits) + parity + (line.stopBits == 2 ? "2" : "1");
}

std::string describeLine(const LineSettings& line) {
    return std::to_string(line.baudRate) + " " + describeFraming(line);
}
