// The Windows platform files, under wine: what a user reads when a port will not open, how COM
// names map to devices, and settings files replaced in place.

#include "platform/device_map.h"
#include "platform/port_lookup.h"
#include "platform/profile.h"
#include "platform/serial_device.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <windows.h>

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

} // namespace
