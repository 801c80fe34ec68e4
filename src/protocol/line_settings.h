#pragma once
// How a serial line is framed: what a port is opened with and what a modem answers at.

#include <cstdint>
#include <string>

struct LineSettings {
    uint32_t baudRate = 9600;
    uint8_t dataBits = 8; // 5 to 8
    uint8_t parity = 0;   // 0 none, 1 odd, 2 even
    uint8_t stopBits = 0; // 0 one, 2 two; 1 (one and a half) has no termios form
    bool checkParity = false;
    bool xonXoff = false;
};

// "8N1", and with the speed: "115200 8N1".
std::string describeFraming(const LineSettings& line);
std::string describeLine(const LineSettings& line);
// "none", "odd", "even".
const char* parityName(uint8_t parity);
