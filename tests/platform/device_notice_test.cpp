// Which device-change messages make the window refresh its port lists.

#include "platform/device_notice.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

using namespace device_notice;

// A broadcast header as the system lays it out: size, device type, a reserved field, then (for
// a device interface) the interface's class.
struct Header {
    // Zeroed and of fixed length, so bytes beyond the stated size can still be read without
    // leaving the buffer.
    std::array<unsigned char, 64> bytes{};

    // The size is only what the header claims; it neither limits what is stored nor follows from
    // it, which lets a case state a size that is too small.
    Header(std::uint32_t size, std::uint32_t type, const unsigned char* cls = nullptr) {
        std::memcpy(bytes.data(), &size, 4);
        std::memcpy(bytes.data() + 4, &type, 4);
        if (cls != nullptr) {
            std::memcpy(bytes.data() + kHeaderSize, cls, kClassSize);
        }
    }
};

TEST(DeviceNotice, OnlyPortArrivalsAndRemovalsCount) {
    // Differs from kPortClass, so the interface is well formed but not a serial port.
    const unsigned char otherClass[kClassSize] = {0xA5, 0xDC, 0xBF, 0x10, 0x65, 0x30, 0xD2, 0x11,
                                                  0x90, 0x1F, 0x00, 0xC0, 0x4F, 0xB9, 0x51, 0xED};
    const Header port(20, kPortType);
    const Header portClass(40, kInterfaceType, kPortClass);
    const Header otherInterface(40, kInterfaceType, otherClass);
    // The right class is in the buffer, but the stated size ends before it, so it must not be
    // read.
    const Header classCutOff(kHeaderSize, kInterfaceType, kPortClass);
    const Header volume(24, 2);
    // 8 bytes cover only the size and type fields, so the port type must not count although it is
    // there.
    const Header tooShort(8, kPortType);
    const struct {
        const char* what;
        unsigned message;
        std::uintptr_t event;
        const Header* header;
        // The event itself when the port lists need a refresh, otherwise 0.
        unsigned expected;
    } cases[] = {
        {"port arrives", kDeviceChangeMessage, kArrival, &port, kArrival},
        {"port leaves", kDeviceChangeMessage, kRemoveComplete, &port, kRemoveComplete},
        {"serial interface arrives", kDeviceChangeMessage, kArrival, &portClass, kArrival},
        {"serial interface leaves", kDeviceChangeMessage, kRemoveComplete, &portClass,
         kRemoveComplete},
        {"another interface", kDeviceChangeMessage, kArrival, &otherInterface, 0},
        {"interface without its class", kDeviceChangeMessage, kArrival, &classCutOff, 0},
        {"a volume", kDeviceChangeMessage, kArrival, &volume, 0},
        {"header shorter than itself", kDeviceChangeMessage, kArrival, &tooShort, 0},
        {"no header", kDeviceChangeMessage, kArrival, nullptr, 0},
        {"removal only asked for", kDeviceChangeMessage, 0x8001, &port, 0},
        {"device tree changed", kDeviceChangeMessage, 0x0007, &port, 0},
        {"another message", 0x000F, kArrival, &port, 0},
    };
    for (const auto& c : cases) {
        // The case without a header has to reach portChange as a null pointer, so the bytes are
        // taken only when there is one.
        const void* header = c.header != nullptr ? c.header->bytes.data() : nullptr;
        EXPECT_EQ(portChange(c.message, c.event, header), c.expected) << c.what;
    }
}

} // namespace
