// The Windows platform files, under wine: what a user reads when a port will not open, how COM
// names map to devices, and settings files replaced in place.

#include "platform/device_map.h"
#include "platform/device_notice.h"
#include "platform/port_lookup.h"
#include "platform/profile.h"
#include "platform/serial_device.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <dbt.h>

#include <cstddef>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

TEST(WindowsPorts, OpenFailuresSayWhatToDo) {
    const struct {
        DWORD error;
        const char* says;
    } cases[] = {
        {ERROR_ACCESS_DENIED, "another program has the port open"},
        {ERROR_FILE_NOT_FOUND, "no such port (unplugged?)"},
        {ERROR_DEVICE_NOT_CONNECTED, "no such port (unplugged?)"},
        {ERROR_SHARING_VIOLATION, "another program has the port open"},
        {ERROR_INVALID_PARAMETER, "(error 87)"},
    };
    for (const auto& c : cases) {
        const std::string text = describeOpenError(static_cast<int>(c.error));
        EXPECT_TRUE(has(text, c.says)) << c.error << ": " << text;
        EXPECT_TRUE(has(text, "(error " + std::to_string(c.error) + ")")) << text;
    }
}

TEST(WindowsPorts, NamesMapToTheDeviceNamespace) {
    EXPECT_EQ(device_map::devicePath("COM7"), "\\\\.\\COM7");
    EXPECT_EQ(device_map::devicePath("com10"), "\\\\.\\COM10");
    EXPECT_EQ(device_map::devicePath("\\\\.\\COM255"), "\\\\.\\COM255");
    EXPECT_EQ(device_map::devicePath("COM256"), std::nullopt);
    EXPECT_EQ(device_map::devicePath("LPT1"), std::nullopt);
    for (const auto& port : device_map::listPorts()) {
        EXPECT_EQ(port.device, "\\\\.\\" + port.name);
    }
    // A name the map does not hold is the system's to answer when it is opened.
    EXPECT_EQ(lookUpPort("COM199").device, "\\\\.\\COM199");
    EXPECT_EQ(lookUpPort("\\\\.\\COM198").device, "\\\\.\\COM198");
    EXPECT_TRUE(lookUpPort("LPT1").device.empty());
}

TEST(WindowsPorts, AMissingPortIsNotFoundAndLeavesNothingOpen) {
    SerialDevice device;
    const int error = device.open("\\\\.\\COM219");
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(device.isOpen());
    LineSettings settings;
    EXPECT_NE(device.configure(settings), 0);
    uint8_t byte = 0;
    EXPECT_EQ(device.read(&byte, 1), 0);
    EXPECT_EQ(device.write(&byte, 1, 10), 0u);
}

TEST(WindowsFiles, ASavedFileIsReplacedWholeWithNothingLeftBeside) {
    TempDir dir;
    const std::filesystem::path file = dir.path() / L"r\u00e9glages.vtl";
    std::ofstream(file, std::ios::binary) << "[INFORMATION]\r\nDEVICE NAME=Old\r\n";
    profile::Document document = profile::Document::load(file.wstring());
    ASSERT_TRUE(document.set(L"INFORMATION", L"DEVICE NAME", L"New \U0001F600"));
    ASSERT_TRUE(document.save(file.wstring()));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(bytes, "[INFORMATION]\r\nDEVICE NAME=New \xf0\x9f\x98\x80\r\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
    EXPECT_EQ(profile::readString(file.wstring(), L"INFORMATION", L"DEVICE NAME", L""),
              L"New \U0001F600");
}

// The watcher's own numbers against the system's, so the checks of device_notice hold here.
TEST(WindowsNotices, NumbersAreTheSystems) {
    EXPECT_EQ(device_notice::kDeviceChangeMessage, unsigned{WM_DEVICECHANGE});
    EXPECT_EQ(device_notice::kArrival, unsigned{DBT_DEVICEARRIVAL});
    EXPECT_EQ(device_notice::kRemoveComplete, unsigned{DBT_DEVICEREMOVECOMPLETE});
    EXPECT_EQ(device_notice::kPortType, std::uint32_t{DBT_DEVTYP_PORT});
    EXPECT_EQ(device_notice::kInterfaceType, std::uint32_t{DBT_DEVTYP_DEVICEINTERFACE});
    EXPECT_EQ(device_notice::kHeaderSize, sizeof(DEV_BROADCAST_HDR));
    EXPECT_EQ(device_notice::kHeaderSize,
              offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_classguid));
    // The serial-port interface class, {86E0D1E0-8089-11D0-9CE4-08003E301F73}.
    const GUID comPort = {
        0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};
    EXPECT_EQ(std::memcmp(&comPort, device_notice::kPortClass, device_notice::kClassSize), 0);
}

} // namespace
