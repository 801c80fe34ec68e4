// The kernel's termios2 gives the speed as a number (also for rates set by number), but its
// header clashes with <termios.h>, so this file keeps to the kernel's definitions alone.
#include "sim/pty_line.h"

#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

namespace sim {

std::optional<LineSettings> readPtyLine(int masterFd) {
    struct termios2 t {};
    if (ioctl(masterFd, TCGETS2, &t) != 0) {
        return std::nullopt;
    }
    LineSettings line;
    line.baud = t.c_ospeed;
    switch (t.c_cflag & CSIZE) {
    case CS5: line.dataBits = 5; break;
    case CS6: line.dataBits = 6; break;
    case CS7: line.dataBits = 7; break;
    default: line.dataBits = 8; break;
    }
    line.stopBits = (t.c_cflag & CSTOPB) != 0 ? 2 : 1;
    line.parity = std::nullopt;
    return line;
}

} // namespace sim
