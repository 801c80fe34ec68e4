/*
 * Checks how serial devices get COM names: parsing a name, deriving a number from a kernel name,
 * listing a whole machine, and choosing or refusing the folder of registered names. The listing
 * tests build a small machine out of temporary folders and pseudo-terminals and pass its paths in,
 * so the real devices play no part. A registered name comes first, then the number that follows
 * from the kernel name, then one from a pool. The folder tests work on the process environment and
 * on real permissions, so they put back or scope what they change.
 */
#include "platform/device_map.h"
#include "platform/ports_folder.h"

#include "tests/support/runtime_dir.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using device_map::PortName;

namespace {

struct NumberCase {
    const char* label;
    const char* text;
    // Empty when the text must be refused.
    std::optional<int> number;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const NumberCase& row, std::ostream* out) {
    *out << row.label;
}

class ComNumber : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ComNumber, ParsesBothFormsOfTheName) {
    EXPECT_EQ(device_map::comNumber(GetParam().text), GetParam().number);
}

// The range is 1 to 255, tested on both edges. A leading zero is refused, so a number has just one
// spelling apart from letter case and prefix. The device prefix counts only when complete:
// \\.\COM10 is 10, while \\COM4 is nothing.
INSTANTIATE_TEST_SUITE_P(Names, ComNumber,
                         ::testing::Values(NumberCase{"Plain", "COM9", 9},
                                           NumberCase{"DeviceNamespace", "\\\\.\\COM10", 10},
                                           NumberCase{"LowerCase", "com3", 3},
                                           NumberCase{"Highest", "COM255", 255},
                                           NumberCase{"TooHigh", "COM256", std::nullopt},
                                           NumberCase{"Zero", "COM0", std::nullopt},
                                           NumberCase{"LeadingZero", "COM07", std::nullopt},
                                           NumberCase{"NoNumber", "COM", std::nullopt},
                                           NumberCase{"Trailing", "COM9x", std::nullopt},
                                           NumberCase{"OtherDevice", "LPT1", std::nullopt},
                                           NumberCase{"HalfPrefix", "\\\\COM4", std::nullopt}),
                         [](const auto& row) { return std::string(row.param.label); });

struct AutoCase {
    const char* kernelName;
    std::optional<int> number;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const AutoCase& row, std::ostream* out) {
    *out << row.kernelName;
}

class AutomaticNumber : public ::testing::TestWithParam<AutoCase> {};

TEST_P(AutomaticNumber, FollowsFromTheKernelName) {
    EXPECT_EQ(device_map::automaticNumber(GetParam().kernelName), GetParam().number);
}

// A family has a base to which the index is added: ttyS starts at 1, ttyUSB at 21, ttyACM at 41,
// ttyAMA at 61 and ttymxc at 71, so ttyACM3 gives 41 + 3 = 44. The index must stay below the next
// family: ttyS20 would become 21, which is ttyUSB0's number, so it gets none. Unlisted families
// get none either.
INSTANTIATE_TEST_SUITE_P(
    Families, AutomaticNumber,
    ::testing::Values(AutoCase{"ttyS0", 1}, AutoCase{"ttyS19", 20},
                      AutoCase{"ttyS20", std::nullopt}, AutoCase{"ttyUSB0", 21},
                      AutoCase{"ttyUSB19", 40}, AutoCase{"ttyACM3", 44}, AutoCase{"ttyAMA0", 61},
                      AutoCase{"ttymxc2", 73}, AutoCase{"ttySAC0", std::nullopt},
                      AutoCase{"ttyUSB", std::nullopt}, AutoCase{"ttyUSB01", std::nullopt},
                      AutoCase{"rfcomm0", std::nullopt}),
    [](const auto& row) { return std::string(row.param.kernelName); });

// A fake /sys/class/tty and /dev whose device nodes are pty slaves (distinct character devices).
class FakeMachine : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_.path() / "sys");
        fs::create_directories(root_.path() / "dev");
        fs::create_directories(root_.path() / "ports");
        sources_.sysClassTty = (root_.path() / "sys").string();
        sources_.dev = (root_.path() / "dev").string();
        sources_.ports = (root_.path() / "ports").string();
    }
    // The descriptors stay open until here because a pseudo-terminal's device node disappears once
    // its master is closed.
    void TearDown() override {
        for (int fd : fds_) {
            ::close(fd);
        }
    }

    std::string newPty() {
        int master = -1;
        int slave = -1;
        char name[128];
        EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        fds_.push_back(master);
        fds_.push_back(slave);
        // Canonical, so that it can be compared with the resolved path that a registered name
        // yields.
        return fs::canonical(name).string();
    }

    // A tty entry and its device node; withDriver false for virtual ttys, uartType for ttyS.
    std::string addTty(const std::string& name, bool withDriver = true,
                       std::optional<int> uartType = std::nullopt) {
        const fs::path entry = root_.path() / "sys" / name;
        fs::create_directories(entry / "device");
        if (withDriver) {
            // Only the folder's presence matters here; without it the entry stands for a virtual
            // terminal.
            fs::create_directories(entry / "device" / "driver");
        }
        if (uartType) {
            std::ofstream(entry / "type") << *uartType << "\n";
        }
        const fs::path node = root_.path() / "dev" / name;
        fs::create_symlink(newPty(), node);
        // Returns the link under dev, not the terminal behind it: an automatic name is reported
        // with this path, whereas a registered one is reported with the resolved path.
        return node.string();
    }
    // Removes the entry and its link but leaves the terminal open, so a tty added later cannot
    // receive the same device.
    void removeTty(const std::string& name) {
        fs::remove_all(root_.path() / "sys" / name);
        fs::remove(root_.path() / "dev" / name);
    }
    void registerName(const std::string& name, const fs::path& target) {
        // A registration is just a link in the ports folder: its file name is the COM name and its
        // target the device.
        fs::create_symlink(target, root_.path() / "ports" / name);
    }

    // Lists afresh on each call, so a test can change the folders between two calls and compare
    // the results.
    std::map<std::string, std::string> names() const {
        std::map<std::string, std::string> out;
        for (const PortName& p : device_map::listPorts(sources_)) {
            out[p.name] = p.device;
        }
        return out;
    }

    TempDir root_;
    device_map::Sources sources_;
    std::vector<int> fds_;
};

TEST_F(FakeMachine, NamesRealDevicesAndLeavesOutPhantomsAndVirtualTtys) {
    const std::string s0 = addTty("ttyS0", true, 4);
    addTty("ttyS1", true, 0); // no UART found
    addTty("tty3", false);
    const std::string usb = addTty("ttyUSB0");
    const std::string acm = addTty("ttyACM2");

    // ttyS0 gives 1 + 0, ttyUSB0 gives 21 + 0 and ttyACM2 gives 41 + 2. The other two entries
    // vanish without using up a name.
    EXPECT_EQ(names(),
              (std::map<std::string, std::string>{{"COM1", s0}, {"COM21", usb}, {"COM43", acm}}));
}

TEST_F(FakeMachine, RegisteredNamesWinAndTakeTheirDevicesOutOfTheAutomaticOnes) {
    const std::string s0 = addTty("ttyS0", true, 4);
    const std::string usb = addTty("ttyUSB0");
    const std::string rfcomm = newPty();
    const std::string other = newPty();
    registerName("COM40", rfcomm);
    // Two links lead from here to the terminal, so the device can be recognised as ttyS0's only by
    // its resolved target.
    registerName("COM5", root_.path() / "dev" / "ttyS0"); // a second name for ttyS0
    registerName("COM21", other);                         // takes ttyUSB0's number
    registerName("COM07", other);                         // not a canonical name
    registerName("COM300", other);
    registerName("notes", other);
    registerName("COM6", root_.path() / "gone"); // dangling link
    std::ofstream(root_.path() / "ports" / "COM8") << "plain file";

    const auto got = names();
    EXPECT_EQ(got.at("COM40"), rfcomm);
    EXPECT_EQ(got.at("COM5"), fs::canonical(s0).string());
    EXPECT_EQ(got.at("COM21"), other);
    // COM1 would be ttyS0's automatic name, but COM5 has already taken that device, and a device
    // is not listed twice.
    EXPECT_EQ(got.count("COM1"), 0u);
    EXPECT_EQ(got.count("COM6"), 0u);
    EXPECT_EQ(got.count("COM8"), 0u);
    // ttyUSB0 is not lost: it moves to the pool.
    int usbNumber = 0;
    for (const PortName& p : device_map::listPorts(sources_)) {
        if (p.device == usb) {
            usbNumber = p.number;
            EXPECT_FALSE(p.registered);
        }
    }
    EXPECT_GE(usbNumber, 81);
    EXPECT_LE(usbNumber, 99);
    // COM40, COM5, COM21 and the pool name of ttyUSB0; the five unusable entries add nothing.
    EXPECT_EQ(got.size(), 4u);
}

TEST_F(FakeMachine, PoolNumbersStayWhileTheDeviceIsPresent) {
    // No family covers these names, so both devices draw their numbers from the pool.
    addTty("ttyXR0");
    const std::string b = addTty("ttyXR1");
    // This first listing is what assigns the numbers, so it has to come before the devices change.
    const auto before = names();
    ASSERT_EQ(before.size(), 2u);
    std::string nameOfB;
    for (const auto& [name, device] : before) {
        if (device == b) {
            nameOfB = name;
        }
    }

    removeTty("ttyXR0");
    // Sorts before ttyXR1, and a pool number has just come free. Numbering anew by order could
    // therefore move ttyXR1; the assignment has to outlast a single listing.
    addTty("ttyQQ7");
    addTty("ttyZZ9");
    const auto after = names();
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after.at(nameOfB), b);
}

TEST_F(FakeMachine, DevicePathResolvesBothFormsOfTheName) {
    const std::string usb = addTty("ttyUSB0");
    addTty("ttyUSB9");
    const std::string registered = newPty();
    registerName("COM10", registered);

    EXPECT_EQ(device_map::devicePath("COM21", sources_), usb);
    EXPECT_EQ(device_map::devicePath("\\\\.\\COM21", sources_), usb);
    EXPECT_EQ(device_map::devicePath("\\\\.\\COM10", sources_), registered);
    // 22 would be ttyUSB1, which is absent; ttyUSB9 answers to COM30. The last check shows that a
    // kernel name is not accepted in place of a COM name.
    EXPECT_EQ(device_map::devicePath("COM22", sources_), std::nullopt);
    EXPECT_EQ(device_map::devicePath("ttyUSB0", sources_), std::nullopt);
}

// The path's uid is the effective user's, the one the folder must belong to.
TEST(PortsFolder, FollowsTheRuntimeFolderElseTmp) {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied at once, because the pointer from getenv may no longer be valid after the setenv
    // calls below.
    const std::optional<std::string> keep =
        saved != nullptr ? std::optional<std::string>(saved) : std::nullopt;
    const std::string tmp = "/tmp/vantorell-" + std::to_string(::geteuid()) + "/ports";
    ::setenv("XDG_RUNTIME_DIR", "/run/user/1234", 1);
    EXPECT_EQ(ports_folder::standardFolder(), "/run/user/1234/vantorell/ports");
    ::setenv("XDG_RUNTIME_DIR", "relative", 1);
    // A relative value is ignored as if the variable were not set.
    EXPECT_EQ(ports_folder::standardFolder(), tmp);
    ::unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(ports_folder::standardFolder(), tmp);
    // Puts the variable back for later tests; if it was not set at the start, the unsetenv above
    // has already restored that.
    if (keep) {
        ::setenv("XDG_RUNTIME_DIR", keep->c_str(), 1);
    }
}

TEST(PortsFolder, IsCreatedPrivateAndRefusedWhenOthersCanWriteIt) {
    ScopedRuntimeDir runtime;
    ASSERT_FALSE(runtime.ports().empty());
    struct stat st {};
    ASSERT_EQ(stat(runtime.ports().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(device_map::portsFolder(), runtime.ports());

    const fs::path base = fs::path(runtime.ports()).parent_path();
    // The ports folder itself is still 0700, but whoever can write its parent could replace it, so
    // the parent is checked too.
    fs::permissions(base, fs::perms::all);
    EXPECT_EQ(device_map::portsFolder(), "");
    EXPECT_TRUE(device_map::systemSources().ports.empty());
    // Undone first, so that the next refusal can only come from the ownership.
    fs::permissions(base, fs::perms::owner_all);
    // Giving a folder to another user needs root privileges; without them the test stops here.
    ASSERT_EQ(::chown(runtime.ports().c_str(), 65534, 65534), 0);
    EXPECT_EQ(device_map::portsFolder(), "");
}

// A folder passed over is named with the reason and the remedy; a usable or absent one is not.
TEST(PortsFolder, SaysWhyItIsNotUsed) {
    ScopedRuntimeDir runtime;
    const std::string ports = runtime.ports();
    const std::string base = fs::path(ports).parent_path().string();
    EXPECT_EQ(device_map::portsFolderDistrust(), "");

    fs::permissions(base, fs::perms::all);
    EXPECT_EQ(device_map::portsFolderDistrust(), "the ports folder is not used: " + base +
                                                     " is writable by others: chmod 700 " + base);
    fs::permissions(base, fs::perms::owner_all);
    // Group write alone is enough for a refusal, and the message then names this folder rather
    // than its parent.
    fs::permissions(ports, fs::perms::owner_all | fs::perms::group_write);
    EXPECT_EQ(device_map::portsFolderDistrust(), "the ports folder is not used: " + ports +
                                                     " is writable by its group: chmod 700 " +
                                                     ports);
    fs::permissions(ports, fs::perms::owner_all);
    ASSERT_EQ(::chown(ports.c_str(), 65534, 65534), 0);
    // The user's name depends on the system and may be missing, in which case the message falls
    // back to the number.
    const passwd* nobody = ::getpwuid(65534);
    EXPECT_EQ(device_map::portsFolderDistrust(),
              "the ports folder is not used: " + ports + " belongs to " +
                  (nobody != nullptr ? std::string(nobody->pw_name) : "user 65534") +
                  ", not to you: remove it");

    // An absent folder is no reason for distrust; the same path is then taken by a plain file,
    // which is.
    fs::remove(ports);
    EXPECT_EQ(device_map::portsFolderDistrust(), "");
    std::ofstream(ports) << "";
    EXPECT_EQ(device_map::portsFolderDistrust(),
              "the ports folder is not used: " + ports + " is not a folder: remove it");
}

} // namespace
