// Device properties from SetupAPI: the ports class, each device's "PortName" from its registry
// key matched against the COM name.

#include "platform/port_identity.h"

#include "platform/device_map.h"
#include "protocol/text.h"

#include <windows.h>

#include <devguid.h>
#include <setupapi.h>

#include <string>

namespace {

// Empty when the property is missing or does not fit: the call gets 1022 of the 1024 bytes, so the
// zeroed last character always ends the string.
std::string property(HDEVINFO set, SP_DEVINFO_DATA& device, DWORD which) {
    wchar_t buffer[512] = {};
    DWORD type = 0;
    if (!SetupDiGetDeviceRegistryPropertyW(set, &device, which, &type,
                                           reinterpret_cast<BYTE*>(buffer),
                                           sizeof buffer - sizeof(wchar_t), nullptr)) {
        return {};
    }
    return toUtf8(buffer); // a multi-string's first string
}

std::string portName(HDEVINFO set, SP_DEVINFO_DATA& device) {
    // This call reports failure as INVALID_HANDLE_VALUE, not as null.
    HKEY key = SetupDiOpenDevRegKey(set, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
    if (key == INVALID_HANDLE_VALUE) {
        return {};
    }
    wchar_t name[64] = {};
    // Registry strings may lack their terminator; the character held back supplies it.
    DWORD bytes = sizeof name - sizeof(wchar_t);
    DWORD type = 0;
    const LONG result =
        RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &bytes);
    RegCloseKey(key);
    return result == ERROR_SUCCESS && type == REG_SZ ? toUtf8(name) : std::string();
}

std::string instanceId(HDEVINFO set, SP_DEVINFO_DATA& device) {
    wchar_t id[512] = {};
    // The size here counts characters, not bytes as in the calls above.
    if (!SetupDiGetDeviceInstanceIdW(set, &device, id, 511, nullptr)) {
        return {};
    }
    return toUtf8(id);
}

} // namespace

PortIdentity identifyDevice(const std::string& devicePath) {
    const auto number = device_map::comNumber(devicePath);
    if (!number) {
        return {};
    }
    // Only devices present now are listed, so an unplugged adapter that once had this COM number
    // cannot match.
    HDEVINFO set = SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE) {
        return {};
    }
    PortIdentity found;
    SP_DEVINFO_DATA device{};
    // SetupAPI checks this size and refuses the structure when it is not set.
    device.cbSize = sizeof device;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &device); ++i) {
        if (device_map::comNumber(portName(set, device)) != number) {
            continue;
        }
        // The strings passed as views are temporaries that live until this statement ends;
        // propertiesFromWindows copies them into its map before that.
        found = identityFromProperties(propertiesFromWindows(
            property(set, device, SPDRP_HARDWAREID), instanceId(set, device),
            property(set, device, SPDRP_MFG), property(set, device, SPDRP_DEVICEDESC),
            property(set, device, SPDRP_SERVICE)));
        // Leaves the loop rather than the function, so that the device list is still freed below.
        break;
    }
    SetupDiDestroyDeviceInfoList(set);
    return found;
}
