// Who holds a serial device, and which services that grab serial adapters are running.

#include "platform/device_users.h"
#include "tests/support/temp_dir.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace {

// Services are told by their process names, and only when running.
TEST(DeviceUsers, FindsRunningGrabbersByName) {
    TempDir proc;
    const auto process = [&](const char* pid, const char* name) {
        std::filesystem::create_directories(proc.path() / pid);
        std::ofstream(proc.path() / pid / "comm") << name << "\n";
    };
    EXPECT_TRUE(device_users::runningGrabbers(proc.str()).empty());
    process("12", "bash");
    process("345", "ModemManager");
    process("678", "brltty");
    process("679", "brltty");
    process("self", "ModemManager"); // not a process number
    EXPECT_EQ(device_users::runningGrabbers(proc.str()),
              (std::vector<std::string>{"ModemManager", "brltty"}));
}

// This process holding a file open is found under its own process number.
TEST(DeviceUsers, FindsThisProcessHoldingTheDevice) {
    TempDir dir;
    const std::string device = (dir.path() / "ttyFake0").string();
    std::ofstream(device) << "";
    EXPECT_TRUE(device_users::holders(device).empty());
    const int fd = ::open(device.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    const auto held = device_users::holders(device);
    ::close(fd);
    ASSERT_EQ(held.size(), 1U);
    EXPECT_EQ(held[0].pid, ::getpid());
}

} // namespace
