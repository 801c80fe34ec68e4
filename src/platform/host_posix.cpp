/*
 * Answers from gethostname and getpid.
 */
#include "platform/host.h"

#include <unistd.h>

std::string machineName() {
    char name[256] = {};
    // The last byte stays zero, since a truncated name may come unterminated.
    if (::gethostname(name, sizeof name - 1) != 0) {
        return {};
    }
    return name;
}

int processId() {
    return static_cast<int>(::getpid());
}
