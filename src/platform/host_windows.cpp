#include "platform/host.h"

#include <windows.h>

std::string machineName() {
    // The DNS name, as gethostname gives it elsewhere, not the upper-case NetBIOS one.
    char name[256] = {};
    DWORD size = sizeof name;
    if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) {
        return {};
    }
    return std::string(name, size);
}

int processId() {
    return static_cast<int>(GetCurrentProcessId());
}
