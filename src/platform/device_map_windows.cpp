#include "platform/device_map.h"

#include "protocol/text.h"

#include <windows.h>

#include <algorithm>
#include <map>

namespace device_map {
namespace {

void add(std::map<int, PortName>& names, const std::string& name, bool registered) {
    const auto n = comNumber(name);
    if (n && names.count(*n) == 0) {
        names[*n] =
            PortName{*n, "COM" + std::to_string(*n), "\\\\.\\COM" + std::to_string(*n), registered};
    }
}

// The serial device map: one value per port, its data the port's name.
void fromRegistry(std::map<int, PortName>& names) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return;
    }
    for (DWORD i = 0;; ++i) {
        wchar_t value[260];
        DWORD valueLength = 260;
        wchar_t data[130] = {};
        DWORD dataBytes = sizeof data - sizeof(wchar_t); // room for an ending the data may lack
        DWORD type = 0;
        const LONG result = RegEnumValueW(key, i, value, &valueLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (result == ERROR_MORE_DATA) {
            continue; // not a port name, whatever it is
        }
        if (result != ERROR_SUCCESS) {
            break;
        }
        if (type == REG_SZ) {
            add(names, toUtf8(data), true);
        }
    }
    RegCloseKey(key);
}

// Ports a driver left out of the map (and those wine links in its prefix) still have a DOS
// device name. Each name is asked for: wine's list of all names leaves its links out.
void fromDosDevices(std::map<int, PortName>& names) {
    for (int n = 1; n <= kMaxComNumber; ++n) {
        const std::wstring name = L"COM" + std::to_wstring(n);
        wchar_t target[512];
        if (names.count(n) == 0 && QueryDosDeviceW(name.c_str(), target, 512) != 0) {
            add(names, "COM" + std::to_string(n), false);
        }
    }
}

} // namespace

std::string portsFolder() {
    return {};
}

std::string portsFolderDistrust() {
    return {};
}

std::string ensurePortsFolder() {
    return {};
}

Sources systemSources() {
    return {};
}

std::optional<int> automaticNumber(std::string_view) {
    return std::nullopt;
}

// The serial map lists only what a driver registered, and wine leaves its own links out of the
// DOS device names: asking the device itself is what tells. A port another program holds is
// there all the same.
bool devicePresent(const std::string& device) {
    const auto number = comNumber(device);
    if (!number) {
        return false;
    }
    const std::wstring path = L"\\\\.\\COM" + std::to_wstring(*number);
    HANDLE handle = CreateFileW(path.c_str(), 0, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
        CloseHandle(handle);
        return true;
    }
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

std::vector<PortName> listPorts(const Sources&) {
    std::map<int, PortName> names;
    fromRegistry(names);
    fromDosDevices(names);
    std::vector<PortName> out;
    out.reserve(names.size());
    for (auto& [n, p] : names) {
        out.push_back(std::move(p));
    }
    return out;
}

// Any COM name, listed or not: the system's open says whether the port is there, and a port
// outside both lists (wine's linked ones, some virtual drivers) still opens.
std::optional<std::string> devicePath(std::string_view name, const Sources&) {
    const auto n = comNumber(name);
    return n ? std::optional<std::string>("\\\\.\\COM" + std::to_string(*n)) : std::nullopt;
}

} // namespace device_map
