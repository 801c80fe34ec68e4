#include "serial/open_error.h"

#include "platform/serial_device.h"

#include <cstdio>
#include <cstring>

void reportOpenError(const std::string& name, const std::string& device, int error) {
    if (device.empty()) {
        std::fprintf(stderr, "vantorell: %s: no device has this name\n", name.c_str());
        return;
    }
    std::fprintf(stderr, "vantorell: %s (%s): %s\n", name.c_str(), device.c_str(),
                 describeOpenError(error).c_str());
}

void reportLineError(const std::string& name, const std::string& device, int error) {
    std::fprintf(stderr, "vantorell: %s (%s): line settings refused: %s\n", name.c_str(),
                 device.c_str(), std::strerror(error));
}
