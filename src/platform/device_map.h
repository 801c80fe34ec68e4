#pragma once
// COM names for the machine's serial devices, and back from a name to the device.
//
// On Windows the names are the system's own: the serial device map in the registry, and the
// DOS device names for ports that are missing there; the device is "\\.\COM<n>". The Sources
// and the ports folder below mean nothing there.
//
// Elsewhere two sources, in this order:
//  1. Registered names: symbolic links "COM<n>" in the ports folder pointing at a character
//     device (the simulated modem registers itself there; a user can link /dev/rfcomm0 as COM40).
//     A registered name wins over an automatic one.
//  2. Automatic names for every other real serial device under /sys/class/tty (one with a
//     driver; ttyS ports of unknown UART type are phantoms and left out). The number follows
//     from the kernel name, so it stays the same whatever else is plugged in or removed:
//       ttyS<k> -> COM<1+k>, ttyUSB<k> -> COM<21+k>, ttyACM<k> -> COM<41+k>,
//       ttyAMA<k> -> COM<61+k>, ttymxc<k> -> COM<71+k>  (k below the block size),
//     anything else (or a number taken by a registered name) gets a free number from COM81 to
//     COM99, kept for as long as the device stays present.
// Names run from COM1 to COM255 (the serial port takes the number as one byte).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace device_map {

inline constexpr int kMaxComNumber = 255;

struct PortName {
    int number = 0;     // n of "COM<n>"
    std::string name;   // "COM<n>"
    std::string device; // device path, such as /dev/ttyUSB0 or /dev/pts/3
    bool registered = false;
};

// Where names come from; tests point these at a temporary tree.
struct Sources {
    std::string ports; // empty: no registered names
    std::string sysClassTty = "/sys/class/tty";
    std::string dev = "/dev";
};

// The ports folder (platform/ports_folder.h). Empty when it exists but may not be trusted
// (owned by another user or writable by others): links placed there by someone else must not
// decide which device a name opens.
std::string portsFolder();
// Why the ports folder is not used although it exists, with what to do about it ("the ports
// folder is not used: /run/user/1000/vantorell/ports is writable by others: chmod 700 ...");
// empty when it is used or absent. Its names are missing then, so a user needs to be told.
std::string portsFolderDistrust();
// Creates the ports folder (mode 0700) if it is missing; its path, or empty on failure.
std::string ensurePortsFolder();

Sources systemSources();

// Whether a device found by name is there now: a device path that exists; on Windows a COM
// port the system can reach ("\\.\COM81" is no file to look for), held by another program
// or not.
bool devicePresent(const std::string& device);

// Every named device, by ascending number.
std::vector<PortName> listPorts(const Sources& sources = systemSources());

// "COM9", "\\.\COM10" (the device-namespace form) -> 9, 10. "COM" in any case.
std::optional<int> comNumber(std::string_view name);

// The device a name stands for (either form of the name), for opening it and for showing
// which device a name stands for.
std::optional<std::string> devicePath(std::string_view name,
                                      const Sources& sources = systemSources());

// The fixed automatic number of a kernel tty name (ttyUSB0 -> 21), if its family has a block.
std::optional<int> automaticNumber(std::string_view kernelName);

} // namespace device_map
