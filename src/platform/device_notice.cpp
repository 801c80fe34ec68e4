/*
 * Sorts window messages into port arrival, port removal or neither. portChange checks the message
 * and the event code first, and only then does aboutPorts read the header through field.
 */
#include "platform/device_notice.h"

#include <cstring>

namespace device_notice {

const unsigned char kPortClass[kClassSize] = {0xE0, 0xD1, 0xE0, 0x86, 0x89, 0x80, 0xD0, 0x11,
                                              0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73};

namespace {

std::uint32_t field(const unsigned char* bytes, int index) {
    std::uint32_t value = 0;
    // Copied rather than cast, so the header needs no particular alignment; index 1 reads bytes 4
    // to 7.
    std::memcpy(&value, bytes + 4 * index, sizeof value);
    return value;
}

bool aboutPorts(const unsigned char* header) {
    const std::uint32_t size = field(header, 0);
    if (size < kHeaderSize) {
        return false;
    }
    switch (field(header, 1)) {
    case kPortType: return true;
    case kInterfaceType:
        // The size is tested first because the class identifier ends at byte 28 (12 + 16), past
        // the end of a shorter header.
        return size >= kHeaderSize + kClassSize &&
               std::memcmp(header + kHeaderSize, kPortClass, kClassSize) == 0;
    default: return false; // volumes, handles, other interfaces
    }
}

} // namespace

unsigned portChange(unsigned message, std::uintptr_t event, const void* header) {
    if (message != kDeviceChangeMessage || header == nullptr) {
        return 0;
    }
    if (event != kArrival && event != kRemoveComplete) {
        return 0;
    }
    return aboutPorts(static_cast<const unsigned char*>(header)) ? static_cast<unsigned>(event) : 0;
}

} // namespace device_notice
