#include "pages/common/open_failure.h"

#include "protocol/messages.h"

#include <cstdio>

const char* openFailureMessage(const PortError& error) {
    switch (error.kind) {
    case PortErrorKind::NoEvents: return msg::kFailCreateCommInfo;
    case PortErrorKind::CannotConfigure:
    case PortErrorKind::ThreadFailed: return msg::kFailThread;
    case PortErrorKind::None:
    case PortErrorKind::NoSuchPort:
    case PortErrorKind::NoSuchDevice:
    case PortErrorKind::Busy:
    case PortErrorKind::AccessDenied:
    case PortErrorKind::CannotOpen: break;
    }
    return msg::kFailCreateFile;
}

void reportOpenFailure(const std::string& portName, const PortError& error) {
    if (error.device.empty()) {
        std::fprintf(stderr, "vantorell: %s: %s\n", portName.c_str(), error.text.c_str());
        return;
    }
    std::fprintf(stderr, "vantorell: %s (%s): %s\n", portName.c_str(), error.device.c_str(),
                 error.text.c_str());
}
