#pragma once
// One modem's settings as the tool knows or wants them. Each modem link keeps a pair:
// a wanted instance (edited by the controls, source of commands) and a read instance (what the
// modem last reported). Walks send one command per field in which the two differ.

#include <cstdint>
#include <string>

struct ModemSettings {
    uint8_t portNumber = 0;
    uint8_t atC =
        0; // flow control: 0 off, 1 on (6 shown as on by the connection and pairing pages)
    uint8_t baudIndex = 0; // index into kBaudList
    uint8_t atL = 0;       // baud code character
    uint8_t atM = 0;       // parity: 0 none, 1 odd, 2 even
    uint8_t atK = 0;       // stop bits: 0 one, 1 two
    uint8_t atE = 0;       // echo
    uint8_t atG = 0;       // sleep mode: 0 off, other values on
    uint8_t atH = 0;       // 0 non-discoverable, 1 discoverable
    uint8_t atO = 0;       // 0 auto-connect on, 1 off
    uint8_t atQ = 0;       // 0 result codes sent, 1 quiet
    uint8_t atR = 0;       // 0 master, 1 slave
    uint8_t atS = 0;       // listed by the modem, never sent
    uint8_t atX = 0;       // escape mode
    std::wstring portName;
    std::wstring address;
    std::wstring name;
    std::wstring pinCode;
    std::wstring bondAddress;      // "0000-00-000000" when unbonded
    std::wstring bondAddressPlain; // bondAddress without dashes: the argument of ATD=

    // Bytes compare by value, texts exactly (case and length included).
    bool operator==(const ModemSettings&) const = default;
};

void copySettings(ModemSettings& destination, const ModemSettings& source);

// Removes every '-' (the modem lists bond addresses with dashes and takes them without).
std::wstring withoutDashes(const std::wstring& address);
